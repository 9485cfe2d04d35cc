/*
 * Wraps POSIX IPv4 TCP sockets: a Listener binds, listens and accepts, handing each accepted
 * descriptor to a Connection. A Connection first tries each read or send without waiting, then
 * waits in poll when the socket is not ready. Each class owns one descriptor, set to -1 when
 * closed, which moves transfer and destructors close. A Connection keeps its per-wait time-out and
 * optional deadline in the object as well as on the socket, and wait_ready combines the two for
 * each poll. Failures come back as values carrying the system's message for errno, or a French
 * message for an address that does not parse.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/socket.h"

namespace kestor::platform {

namespace {

std::string system_message(int error) {
  return std::system_category().message(error);
}

Error last_error() {
  return Error{system_message(errno)};
}

// The address is built in network byte order, so port 8080 is stored as htons(8080). The result is
// nullopt when the text is not a dotted-decimal IPv4 address, so a name such as "localhost" is
// rejected.
std::optional<sockaddr_in> ipv4_address(std::string_view address, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  const std::string text(address);
  if (inet_pton(AF_INET, text.c_str(), &addr.sin_addr) != 1) return std::nullopt;
  return addr;
}

// An empty string when inet_ntop fails, which peer_address then reports as unknown.
std::string address_text(const sockaddr_in& addr) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

// The descriptor is taken by reference and set to -1, so close() followed by the destructor closes
// it only once.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

} // namespace

// --- Connection -------------------------------------------------------------

Connection::~Connection() {
  close();
}

// The source is left holding -1, so its destructor closes nothing; the time-out and deadline
// travel with the descriptor.
Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_address_(std::move(other.peer_address_)), timeout_(other.timeout_),
      deadline_(other.deadline_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first so that it does not leak.
    close();
    fd_ = std::exchange(other.fd_, -1);
    peer_address_ = std::move(other.peer_address_);
    timeout_ = other.timeout_;
    deadline_ = other.deadline_;
  }
  return *this;
}

Result<Connection> Connection::connect(std::string_view address, std::uint16_t port, std::string_view from) {
  const auto addr = ipv4_address(address, port);
  if (!addr) return Error{"Adresse IPv4 invalide : " + std::string(address)};
  std::optional<sockaddr_in> local;
  if (!from.empty()) {
    local = ipv4_address(from, 0);
    if (!local) return Error{"Adresse IPv4 invalide : " + std::string(from)};
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error();
  // Binding before connect fixes the source address; port 0 lets the system pick the local port.
  if (local && ::bind(fd, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) {
    Error error = last_error();
    close_fd(fd);
    return error;
  }
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    Error error = last_error();
    close_fd(fd);
    return error;
  }
  // The peer address is formatted back from the parsed target address.
  return Connection(fd, address_text(*addr));
}

Status Connection::set_timeouts(std::chrono::milliseconds timeout) {
  // The time-out is split into timeval's seconds and microseconds: 2500 ms gives 2 s and 500000
  // µs. A zero time-out means no time-out for these socket options.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(micros / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(micros % 1000000);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return last_error();
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return last_error();
  // timeout_ changes only when both options took. wait_ready also uses it for its poll waits,
  // since reads and sends pass MSG_DONTWAIT and never block in the call itself.
  timeout_ = timeout;
  return success();
}

void Connection::set_deadline(std::chrono::steady_clock::time_point at) {
  deadline_ = at;
}

bool Connection::wait_ready(short events) const {
  using namespace std::chrono;
  for (;;) {
    // -1: no bound at all.
    long long wait = timeout_.count() > 0 ? timeout_.count() : -1;
    if (deadline_) {
      // The wait is recomputed from the current time on each pass, so a retry after EINTR does not
      // stretch past the deadline. With a 5000 ms time-out and 1200 ms left before the deadline,
      // poll waits 1200 ms.
      const long long left = duration_cast<milliseconds>(*deadline_ - steady_clock::now()).count();
      if (left <= 0) return false;
      wait = wait < 0 ? left : std::min(wait, left);
    }
    pollfd ready{fd_, events, 0};
    // The wait is capped at 2^30 ms so that it fits poll's int argument; -1 passes through as an
    // unbounded wait.
    const int rc = ::poll(&ready, 1, static_cast<int>(std::min<long long>(wait, 1 << 30)));
    if (rc > 0) return true; // errors and hang-ups show in the call that follows
    // A poll that times out, or fails for any reason other than EINTR, ends the wait, and the
    // caller reports failure.
    if (rc == 0 || errno != EINTR) return false;
  }
}

// Each call tries at once without waiting and, when the socket is not ready,
// waits in poll, so that the time-out of one wait and the deadline of the
// whole exchange both hold; the ready path costs no extra system call.
long Connection::read(char* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t got = ::recv(fd_, buf, n, MSG_DONTWAIT);
    // A return of 0 is the peer's end of stream and is passed up as such.
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // -1 covers a real error and an expired time-out or deadline alike.
    if (!wait_ready(POLLIN)) return -1;
  }
}

bool Connection::write_all(std::string_view data) {
  if (fd_ < 0) return false;
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that closed early must cost this connection only,
    // not the whole process through SIGPIPE.
    const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      // A partial send only advances the view; the rest goes out on the next pass.
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!wait_ready(POLLOUT)) return false;
  }
  return true;
}

void Connection::finish_answer() {
  if (fd_ < 0) return;
  // Nothing left unread: closing sends no reset, and the client need not be
  // waited for. Otherwise (a body beyond the limit, say) drain it briefly.
  pollfd pending{fd_, POLLIN, 0};
  if (::poll(&pending, 1, 0) <= 0) return;
  // The write side is shut first so that the client sees the answer end. The loop then drops
  // whatever the client still sends, 16384 bytes at a time, until end of stream, an error or the
  // kLingerTime deadline.
  shutdown_write();
  set_deadline(std::chrono::steady_clock::now() + lan::kLingerTime);
  char dropped[16384];
  while (read(dropped, sizeof dropped) > 0) {
  }
}

void Connection::shutdown_write() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void Connection::shutdown_both() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Connection::close() {
  close_fd(fd_);
}

// --- Listener ---------------------------------------------------------------

Listener::~Listener() {
  close();
}

Listener::Listener(Listener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<Listener> Listener::bind(std::string_view address, std::uint16_t port) {
  const auto addr = ipv4_address(address, port);
  if (!addr) return Error{"Adresse IPv4 invalide : " + std::string(address)};
  // The Listener is built before the checks so that each early return closes the socket through
  // its destructor.
  Listener listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd_ < 0) return last_error();
  // Lets a restarted server take its port back while old connections linger
  // in TIME_WAIT; a port that another socket listens on still fails.
  const int yes = 1;
  if (::setsockopt(listener.fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) return last_error();
  if (::bind(listener.fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) return last_error();
  if (::listen(listener.fd_, kListenBacklog) != 0) return last_error();
  return listener;
}

Result<std::uint16_t> Listener::local_port() const {
  sockaddr_in addr{};
  socklen_t size = sizeof addr;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) return last_error();
  // ntohs returns the port to host order; after a bind to port 0, this is the port the system
  // chose.
  return static_cast<std::uint16_t>(ntohs(addr.sin_port));
}

Status Listener::set_non_blocking() {
  // The current flags are read and O_NONBLOCK is added, so that the other flags are kept.
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0) return last_error();
  if (::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return last_error();
  return success();
}

AcceptResult Listener::accept(std::chrono::milliseconds wait) {
  AcceptResult result;
  if (fd_ < 0) {
    result.kind = AcceptResult::Kind::failed;
    result.error = system_message(EBADF);
    return result;
  }
  pollfd waiting{fd_, POLLIN, 0};
  // wait is in milliseconds: zero only checks, and a negative value makes poll wait without bound.
  const int ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
  // No connection in time, or a signal, leaves the default none_waiting result, so the caller can
  // simply try again.
  if (ready == 0 || (ready < 0 && errno == EINTR)) return result;
  if (ready < 0) {
    result.kind = AcceptResult::Kind::failed;
    result.error = system_message(errno);
    return result;
  }
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  // accept4 without SOCK_NONBLOCK: the connection blocks, bounded by its
  // time-outs, whatever mode the listener is in.
  const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (fd < 0) {
    // The connection that woke poll may be gone already.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return result;
    result.kind = AcceptResult::Kind::failed;
    result.error = system_message(errno);
    return result;
  }
  result.kind = AcceptResult::Kind::accepted;
  // accept4 filled peer with the client's address, which becomes the connection's peer_address.
  result.connection = Connection(fd, address_text(peer));
  return result;
}

void Listener::close() {
  close_fd(fd_);
}

} // namespace kestor::platform
