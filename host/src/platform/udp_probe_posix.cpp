/*
 * Parses the target address, binds a UDP socket to any local address, connects it to the target,
 * and reads back the address the system picked. The Socket guard makes each early return close the
 * descriptor.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/udp_probe.h"

namespace kestor::platform {

namespace {

Error last_error() {
  return Error{std::system_category().message(errno)};
}

// Closes the descriptor on every path out.
struct Socket {
  int fd;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

Result<std::string> udp_local_address(std::string_view ipv4, std::uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  const std::string text(ipv4);
  if (inet_pton(AF_INET, text.c_str(), &target.sin_addr) != 1) return Error{"Adresse IPv4 invalide : " + text};

  Socket udp{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (udp.fd < 0) return last_error();
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system choose the local port; only the address is returned.
  if (::bind(udp.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return last_error();
  // connect fails here when no route reaches the target, for instance with no network up, and the
  // system's message is returned.
  if (::connect(udp.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) return last_error();

  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(udp.fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return last_error();
  char out[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &local.sin_addr, out, sizeof out) == nullptr) return last_error();
  return std::string(out);
}

} // namespace kestor::platform
