/*
 * Writes content to a uniquely named temporary file beside the target, flushes it to disk and
 * renames it over the target. Readers therefore see either the old file or the new one whole. On
 * any failure the temporary file is unlinked and the error text returned.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/private_file.h"

namespace kestor::platform {

namespace {

Error errno_error() {
  return Error{std::system_category().message(errno)};
}

bool write_everything(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may store fewer bytes than asked for; the loop continues with the rest.
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      // A write interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

Status write_private_file(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Error{ec.message()};

  // mkstemp creates the file with mode 0600 whatever the umask.
  std::string temporary = (path.parent_path() / (path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno_error();
  const bool written = write_everything(fd, content) && ::fsync(fd) == 0;
  // errno is captured at once, before close can overwrite it.
  int failure = written ? 0 : errno;
  // A failed close is still reported when writing succeeded, since it can mean the data was not
  // stored.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return Error{std::system_category().message(failure)};
  }
  // rename replaces an existing target in one step on the same file system, which holds because
  // the temporary file sits in the target's folder.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const Error error = errno_error();
    ::unlink(temporary.c_str());
    return error;
  }
  return success();
}

} // namespace kestor::platform
