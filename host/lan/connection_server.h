#pragma once
// A small TCP server: one accept-loop thread polling a non-blocking listener,
// one short-lived thread per connection, a bounded number of them. Used by the
// LAN sharing server and by the test harness.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "lan/http.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "result.h"

namespace kestor::lan {

inline constexpr std::size_t kMaxConnectionThreads = 64;
// Connections of one client address at once: browsers open at most six to a
// server, so a device that holds more is misbehaving, and it must not take
// every place from the others.
inline constexpr std::size_t kMaxConnectionsPerAddress = 16;
// Small enough for the C library to keep the stacks of ended threads for the
// next ones (with its default 8 MiB stacks, mapping and unmapping them was
// most of the cost of a small request), ample for one request: the only
// recursion is over JSON nested at most 64 levels.
inline constexpr std::size_t kConnectionStackBytes = 512 * 1024;
inline constexpr std::chrono::milliseconds kAcceptPoll{30};
inline constexpr std::chrono::milliseconds kAcceptErrorPause{60};

struct ServerOptions {
  std::chrono::milliseconds io_timeout = kIoTimeout;             // every read and write
  std::size_t max_connections = kMaxConnectionThreads;           // simultaneous connection threads
  std::size_t max_per_address = kMaxConnectionsPerAddress;       // of them from one client address
  std::size_t stack_bytes = kConnectionStackBytes;               // of each connection thread
  std::chrono::milliseconds request_deadline = kRequestDeadline; // to read a whole request
  std::chrono::milliseconds answer_deadline = kAnswerDeadline;   // to write a whole answer
};

class ConnectionServer {
public:
  // Does the whole work of one connection on its own thread; the stream's
  // reads and writes are already bounded by the time-out. Use it when the
  // answer must be written while something is still held (a lock, say).
  using StreamHandler = std::function<void(Stream&)>;

  // Each connection: read_request, handler, answer (HEAD without body), close.
  explicit ConnectionServer(RequestHandler handler, ServerOptions options = {});
  explicit ConnectionServer(StreamHandler handler, ServerOptions options = {});
  ~ConnectionServer(); // stop()

  ConnectionServer(const ConnectionServer&) = delete;
  ConnectionServer& operator=(const ConnectionServer&) = delete;

  // Binds, reads back the port, switches to non-blocking and starts the
  // accept loop. Errors are the French sentence for the failed step followed
  // by the system's message.
  Result<std::uint16_t> start(std::string_view address, std::uint16_t port);
  // Same with a listener the caller has bound (to try several ports, say).
  Result<std::uint16_t> start(platform::Listener listener);

  // Clears the running flag and returns at once; the accept loop ends at its
  // next check and closes the listener, connections in progress finish.
  void request_stop();
  // request_stop(), then waits for the accept loop to end: once this
  // returns, the port is free to be bound again. Connections in progress
  // finish.
  void stop_accepting();
  // stop_accepting(), then shuts down the connections still open (an idle
  // or slow client must not keep the process alive) and joins every thread.
  void stop();

  // Changes the cap per client address for the connections accepted from now.
  void set_max_per_address(std::size_t limit);

  bool running() const { return running_.load(); }
  std::size_t active_connections() const;

private:
  struct Worker {
    platform::Thread thread;
    std::shared_ptr<platform::Connection> connection; // closed under workers_mutex_
  };

  void accept_loop(platform::Listener listener);
  void stop_accepting_locked();
  void launch(platform::Connection connection);
  void serve(platform::Connection& connection) noexcept;
  void join_finished();

  StreamHandler handler_;
  ServerOptions options_;

  std::mutex control_mutex_; // start and stop
  std::atomic<bool> running_{false};
  std::thread accept_thread_;

  mutable std::mutex workers_mutex_;
  std::condition_variable worker_ended_;
  std::list<Worker> workers_;                      // connection threads still running
  std::list<Worker> finished_;                     // ended, waiting to be joined
  std::map<std::string, std::size_t> per_address_; // running connections by peer address
};

} // namespace kestor::lan
