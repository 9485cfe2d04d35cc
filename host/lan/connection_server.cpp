#include "lan/connection_server.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace kestor::lan {

ConnectionServer::ConnectionServer(RequestHandler handler, ServerOptions options)
    : ConnectionServer(
          StreamHandler([handler = std::move(handler)](Stream& stream) { handle_connection(stream, handler); }),
          options) {}

ConnectionServer::ConnectionServer(StreamHandler handler, ServerOptions options)
    : handler_(std::move(handler)), options_(options) {
  options_.max_connections = std::max<std::size_t>(options_.max_connections, 1);
  options_.max_per_address = std::max<std::size_t>(options_.max_per_address, 1);
}

ConnectionServer::~ConnectionServer() {
  stop();
}

Result<std::uint16_t> ConnectionServer::start(std::string_view address, std::uint16_t port) {
  Result<platform::Listener> listener = platform::Listener::bind(address, port);
  if (!listener) return Error{"Impossible d'ouvrir le port Wi-Fi local : " + listener.error()};
  return start(std::move(listener.value()));
}

Result<std::uint16_t> ConnectionServer::start(platform::Listener listener) {
  std::lock_guard control(control_mutex_);
  if (running_) return Error{"Le serveur est déjà démarré."};
  // A loop told to stop by request_stop() ends within one poll period.
  if (accept_thread_.joinable()) accept_thread_.join();

  const Result<std::uint16_t> port = listener.local_port();
  if (!port) return Error{"Adresse locale indisponible : " + port.error()};
  // Non-blocking, so that a connection that vanishes between poll and accept
  // cannot stall the loop and hide a stop request.
  if (const Status configured = listener.set_non_blocking(); !configured) {
    return Error{"Configuration socket impossible : " + configured.error()};
  }

  running_ = true;
  try {
    accept_thread_ = std::thread(&ConnectionServer::accept_loop, this, std::move(listener));
  } catch (const std::system_error& error) {
    running_ = false;
    return Error{std::string("Démarrage du serveur impossible : ") + error.what()};
  }
  return port.value();
}

void ConnectionServer::request_stop() {
  running_ = false;
  // Wakes an accept loop that waits for a free connection slot.
  { std::lock_guard lock(workers_mutex_); }
  worker_ended_.notify_all();
}

void ConnectionServer::stop_accepting_locked() {
  request_stop();
  // The listener closes when the loop ends, within one poll period.
  if (accept_thread_.joinable()) accept_thread_.join();
}

void ConnectionServer::stop_accepting() {
  std::lock_guard control(control_mutex_);
  stop_accepting_locked();
}

void ConnectionServer::stop() {
  std::lock_guard control(control_mutex_);
  stop_accepting_locked();
  {
    std::unique_lock lock(workers_mutex_);
    for (Worker& worker : workers_)
      if (worker.connection) worker.connection->shutdown_both();
    worker_ended_.wait(lock, [this] { return workers_.empty(); });
  }
  join_finished();
}

void ConnectionServer::set_max_per_address(std::size_t limit) {
  std::lock_guard lock(workers_mutex_);
  options_.max_per_address = std::max<std::size_t>(limit, 1);
}

std::size_t ConnectionServer::active_connections() const {
  std::lock_guard lock(workers_mutex_);
  return workers_.size();
}

void ConnectionServer::accept_loop(platform::Listener listener) {
  while (running_) {
    try {
      join_finished();
      {
        std::unique_lock lock(workers_mutex_);
        if (workers_.size() >= options_.max_connections) {
          // Full: further clients wait in the listen backlog rather than being
          // refused, and are taken as soon as a connection thread ends.
          worker_ended_.wait_for(lock, kAcceptPoll);
          continue;
        }
      }
      platform::AcceptResult accepted = listener.accept(kAcceptPoll);
      switch (accepted.kind) {
      case platform::AcceptResult::Kind::accepted:
        launch(std::move(*accepted.connection));
        break;
      case platform::AcceptResult::Kind::none_waiting:
        break;
      case platform::AcceptResult::Kind::failed:
        // Typically out of descriptors: back off instead of spinning.
        std::this_thread::sleep_for(kAcceptErrorPause);
        break;
      }
    } catch (...) {
      std::this_thread::sleep_for(kAcceptErrorPause);
    }
  }
  // The listener closes here: clients still in the backlog are refused.
}

void ConnectionServer::launch(platform::Connection connection) {
  std::lock_guard lock(workers_mutex_);
  const std::string address = connection.peer_address();
  std::size_t& from_address = per_address_[address];
  if (from_address >= options_.max_per_address) {
    // Closed at once, unanswered, like a connection the system refuses.
    if (from_address == 0) per_address_.erase(address);
    return;
  }
  ++from_address;
  const auto self = workers_.emplace(workers_.end());
  // Shared so that the thread's function can be copied; the connection
  // closes under the lock, so that stop() never shuts down a descriptor
  // number that was closed and given to another file meanwhile.
  auto shared = std::make_shared<platform::Connection>(std::move(connection));
  self->connection = shared;
  const auto release = [this, address] {
    const auto counted = per_address_.find(address);
    if (counted != per_address_.end() && --counted->second == 0) per_address_.erase(counted);
  };
  try {
    // The thread cannot reach its end before self->thread is assigned: it
    // needs the lock held here to move itself to finished_.
    Result<platform::Thread> thread = platform::Thread::start(options_.stack_bytes, [this, self, shared, release] {
      serve(*shared);
      std::lock_guard ended(workers_mutex_);
      shared->close();
      release();
      finished_.splice(finished_.end(), workers_, self);
      worker_ended_.notify_all();
    });
    if (!thread) {
      workers_.erase(self);
      release();
      return;
    }
    self->thread = std::move(thread.value());
  } catch (...) {
    // No thread could be made: the connection is closed with the function.
    workers_.erase(self);
    release();
  }
}

void ConnectionServer::serve(platform::Connection& connection) noexcept {
  try {
    if (!connection.set_timeouts(options_.io_timeout)) return;
    handler_(connection);
  } catch (...) {
    // Ends this connection only; the server and the other connections go on.
  }
}

void ConnectionServer::join_finished() {
  std::list<Worker> ended;
  {
    std::lock_guard lock(workers_mutex_);
    ended.splice(ended.end(), finished_);
  }
  for (Worker& worker : ended)
    worker.thread.join();
}

} // namespace kestor::lan
