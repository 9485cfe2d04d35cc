#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "platform/random.h"

namespace kestor::platform {

Status fill_random(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // getrandom blocks only until the kernel's pool is first initialised.
    const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{std::system_category().message(errno)};
    }
    done += static_cast<std::size_t>(got);
  }
  return success();
}

} // namespace kestor::platform
