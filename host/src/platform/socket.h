#pragma once
// IPv4 TCP sockets for the LAN server. Errors come back as values carrying the
// system's own message, which callers put after their French sentence.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lan/http.h"
#include "result.h"

namespace kestor::platform {

inline constexpr int kListenBacklog = 128;

// One TCP connection. Closed on destruction; move-only.
class Connection final : public lan::Stream {
public:
  Connection() = default;
  ~Connection() override;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Client side, used by tests and tools to talk to a local server; `from`
  // chooses the local address (tests use 127.0.0.2 and so on to play
  // several devices on loopback).
  static Result<Connection> connect(std::string_view address, std::uint16_t port, std::string_view from = {});

  // Bounds each later wait for the peer, in a read or a send (zero means no
  // bound).
  Status set_timeouts(std::chrono::milliseconds timeout);
  void set_deadline(std::chrono::steady_clock::time_point at) override;

  long read(char* buf, std::size_t n) override;
  // A peer that has gone away makes this return false; it never raises SIGPIPE.
  bool write_all(std::string_view data) override;
  void finish_answer() override;

  // Tells the peer that nothing more will be sent (it reads end of stream).
  void shutdown_write();
  // Ends both directions: a read or send waiting in another thread returns
  // at once. The descriptor stays open until close().
  void shutdown_both();
  void close();

  bool is_open() const { return fd_ >= 0; }
  // Dotted decimal address of the peer, empty when unknown.
  const std::string& peer_address() const override { return peer_address_; }

private:
  friend class Listener;
  Connection(int fd, std::string peer_address) : fd_(fd), peer_address_(std::move(peer_address)) {}
  // Waits until the socket is ready for `events` within the time-out and the
  // deadline; false when it is not.
  bool wait_ready(short events) const;

  int fd_ = -1;
  std::string peer_address_;
  std::chrono::milliseconds timeout_{0};
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

struct AcceptResult {
  enum class Kind { accepted, none_waiting, failed };
  Kind kind = Kind::none_waiting;
  std::optional<Connection> connection; // when accepted
  std::string error;                    // when failed
};

// A listening IPv4 TCP socket. Closed on destruction; move-only.
class Listener {
public:
  Listener() = default;
  ~Listener();
  Listener(Listener&& other) noexcept;
  Listener& operator=(Listener&& other) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds address ("0.0.0.0", "127.0.0.1", ...) and port (0: the system
  // chooses) with SO_REUSEADDR, and listens.
  static Result<Listener> bind(std::string_view address, std::uint16_t port);

  // The port actually bound, read back from the socket.
  Result<std::uint16_t> local_port() const;

  Status set_non_blocking();

  // Takes one waiting connection, waiting at most `wait` for one to arrive.
  // The connection is in blocking mode, with no time-out set yet.
  AcceptResult accept(std::chrono::milliseconds wait);

  bool is_open() const { return fd_ >= 0; }
  void close();

private:
  explicit Listener(int fd) : fd_(fd) {}

  int fd_ = -1;
};

} // namespace kestor::platform
