// The socket layer and the connection server, over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lan/connection_server.h"
#include "lan/http.h"
#include "platform/socket.h"

namespace kestor::lan {
namespace {

using namespace std::chrono_literals;
using platform::Connection;

// Applied by connect_to through set_timeouts, so a read that waits this long returns a negative
// count and read_until_closed reports closed_by_peer as false.
constexpr auto kClientTimeout = 10s; // a safety net so that a broken server fails the test instead of hanging it

// Waits for a condition the server reaches on its own threads; false after a
// generous bound so that a fault fails the test instead of hanging it.
bool eventually(const std::function<bool()> &condition) {
  // Polls every 2 ms. The deadline is checked only after the condition has failed, so a condition
  // that turns true right at the bound still counts as met.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Outcome of reading a connection to its end: every byte that arrived, plus how the reading
// stopped.
struct Received {
  std::string bytes;
  bool closed_by_peer = false; // false: the client's own time-out or an error ended the read
};

// Appends 4096-byte chunks until read returns 0 (the peer closed in order) or a negative value
// (error or time-out, as the backlog test relies on). Bytes received before that stop are kept
// either way.
Received read_until_closed(Connection &connection) {
  Received received;
  char buf[4096];
  for (;;) {
    const long got = connection.read(buf, sizeof buf);
    if (got <= 0) {
      received.closed_by_peer = got == 0;
      return received;
    }
    received.bytes.append(buf, static_cast<std::size_t>(got));
  }
}

// Uses ADD_FAILURE instead of ASSERT because gtest's fatal assertions only work in functions
// returning void. On failure it returns a default Connection, so the test goes on and fails at its
// next check.
Connection connect_to(std::uint16_t port, std::chrono::milliseconds timeout = kClientTimeout) {
  Result<Connection> connection = Connection::connect("127.0.0.1", port);
  if (!connection) {
    ADD_FAILURE() << connection.error();
    return {};
  }
  EXPECT_TRUE(connection.value().set_timeouts(timeout));
  return std::move(connection.value());
}

// Echo route used by every server test. For "post /echo?x=1" with body "hello" the expected answer
// is "POST /echo [hello]", which shows the server upper-cases the method and drops the query
// before the handler sees the request.
Response test_routes(const Request &request) {
  if (request.path == "/json") return {200, "application/json; charset=utf-8", R"({"ok":true})"};
  return {200, "text/plain", request.method + " " + request.path + " [" + request.body + "]"};
}

// Exact bytes expected for GET /json, built with the same serializer the server uses, so the tests
// compare whole answers and not just parts of them.
std::string json_answer() {
  return serialize_response({200, "application/json; charset=utf-8", R"({"ok":true})"}, true);
}

class ConnectionServerTest : public ::testing::Test {
protected:
  // Port 0 lets the system choose a free port, and the port actually bound is kept in port_ for
  // the clients. The ASSERT only leaves this helper, so callers check nothing further after it
  // fails.
  void start(ServerOptions options = {}) {
    server_ = std::make_unique<ConnectionServer>(RequestHandler(test_routes), options);
    const Result<std::uint16_t> port = server_->start("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error();
    port_ = port.value();
  }

  // Tests that never call start leave server_ null, and tests that already stopped rely on a
  // second stop doing no harm.
  void TearDown() override {
    if (server_) server_->stop();
  }

  // half_close shuts the client's sending side so the server reads end-of-stream. That is how the
  // rows below act out a peer that stops mid-body or before the blank line.
  Received exchange(std::string_view request, bool half_close = false) {
    Connection client = connect_to(port_);
    EXPECT_TRUE(client.write_all(request));
    if (half_close) client.shutdown_write();
    return read_until_closed(client);
  }

  std::unique_ptr<ConnectionServer> server_;
  std::uint16_t port_ = 0;
};

// Content-Length values are the echo lengths: "POST /echo [hello]" is 4+1+5+1+7 = 18 bytes. HEAD
// keeps Content-Length 11 but sends no body. A body cut at 3 of the 10 declared bytes is still
// answered with what arrived, giving 16 bytes. Malformed or unfinished heads get no answer at all.
TEST_F(ConnectionServerTest, RawRequestsGetExactAnswers) {
  start();
  struct Row {
    const char *name;
    std::string request;
    bool half_close;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"json", "GET /json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 11\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\n{\"ok\":true}"},
      {"lower-case method with a body", "post /echo?x=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", false,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\nPOST /echo [hello]"},
      {"head gets the headers only", "HEAD /json HTTP/1.1\r\n\r\n", false,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 11\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\n"},
      {"peer stops sending mid-body", "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", true,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 16\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\nPOST /echo [abc]"},
      {"request line of one word", "GET\r\n\r\n", false, ""},
      {"peer stops before the blank line", "GET / HTTP/1.1\r\n", true, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Received received = exchange(row.request, row.half_close);
    EXPECT_EQ(received.bytes, row.answer);
    // Every row must end with the server closing the socket, not with the client's 10 s time-out.
    EXPECT_TRUE(received.closed_by_peer);
  }
}

// Numbers joined by ';' until the body reaches 300000 bytes, enough to take many 4096-byte reads
// on both sides and to show no byte is lost or reordered.
TEST_F(ConnectionServerTest, LargeBodyCrossesTheSocketIntact) {
  start();
  std::string body;
  for (int i = 0; body.size() < 300000; ++i)
    body += std::to_string(i) + ";";
  const Received received =
      exchange("POST /big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(received.bytes, serialize_response({200, "text/plain", "POST /big [" + body + "]"}, true));
}

// The 200 ms server time-out is far below the client's 10 s, so closed_by_peer being true shows
// the server ended the connection.
TEST_F(ConnectionServerTest, SilentClientIsClosedAfterTheTimeoutWithoutAnswer) {
  start({.io_timeout = 200ms});
  for (std::string_view sent : {std::string_view(""), std::string_view("GET / HTTP/1.1\r\nHost: x\r\n")}) {
    SCOPED_TRACE(sent.empty() ? "nothing sent" : "head never finished");
    Connection client = connect_to(port_);
    ASSERT_TRUE(client.write_all(sent));
    const Received received = read_until_closed(client);
    EXPECT_EQ(received.bytes, "");
    EXPECT_TRUE(received.closed_by_peer); // the server's time-out, not the client's
  }
}

TEST_F(ConnectionServerTest, IdleClientDoesNotHoldUpOthers) {
  // A time-out far longer than the client's own: a server that served one
  // connection at a time would leave the second client unanswered.
  start({.io_timeout = 60s});
  // Connects and sends nothing, which keeps one server slot busy.
  Connection idle = connect_to(port_);
  // Waiting until the server counts the idle client makes sure the second client arrives while the
  // first is still held.
  ASSERT_TRUE(eventually([&] { return server_->active_connections() == 1; }));
  const Received received = exchange("GET /json HTTP/1.1\r\n\r\n");
  EXPECT_EQ(received.bytes, json_answer());
  idle.close(); // lets stop() return without waiting for the long time-out
}

// Three slots, each held by an idle client for up to 60 s.
TEST_F(ConnectionServerTest, FullServerLeavesClientsInTheBacklogUntilASlotFrees) {
  start({.io_timeout = 60s, .max_connections = 3});
  std::vector<Connection> idle;
  for (int i = 0; i < 3; ++i)
    idle.push_back(connect_to(port_));
  ASSERT_TRUE(eventually([&] { return server_->active_connections() == 3; }));

  // Connecting still succeeds (the backlog holds it), but nobody serves it yet.
  Connection waiting = connect_to(port_, 300ms);
  ASSERT_TRUE(waiting.write_all("GET /json HTTP/1.1\r\n\r\n"));
  char byte;
  // A negative count here is the client's own time-out, so the queued request got no answer.
  EXPECT_LT(waiting.read(&byte, 1), 0) << "answered while every connection slot was taken";
  EXPECT_EQ(server_->active_connections(), 3u);

  // Closing one idle client frees a slot. The waiting client's request was already sent, so it is
  // served as soon as it is accepted.
  idle.front().close();
  // Back to the long time-out before the real wait for the answer.
  ASSERT_TRUE(waiting.set_timeouts(kClientTimeout));
  const Received received = read_until_closed(waiting);
  EXPECT_EQ(received.bytes, json_answer());
  for (Connection &connection : idle)
    connection.close();
}

// The short io_timeout bounds how long stop can wait for the idle client's thread.
TEST_F(ConnectionServerTest, StopWaitsForConnectionsAndClosesTheListener) {
  start({.io_timeout = 200ms});
  EXPECT_FALSE(exchange("GET /json HTTP/1.1\r\n\r\n").bytes.empty());
  Connection idle = connect_to(port_);
  ASSERT_TRUE(eventually([&] { return server_->active_connections() == 1; }));

  server_->stop();
  EXPECT_FALSE(server_->running());
  EXPECT_EQ(server_->active_connections(), 0u);
  // The idle client sees an orderly close from the server, not its own time-out.
  EXPECT_TRUE(read_until_closed(idle).closed_by_peer);
  // A refused connection shows the listening socket is closed, not just ignored.
  EXPECT_FALSE(Connection::connect("127.0.0.1", port_)) << "the listener is still open";
  server_->stop(); // a second stop is harmless
}

TEST_F(ConnectionServerTest, RestartsAfterARequestedStop) {
  start();
  // request_stop alone must leave the object able to start again, here on a newly chosen port.
  server_->request_stop();
  const Result<std::uint16_t> port = server_->start("127.0.0.1", 0);
  ASSERT_TRUE(port) << port.error();
  port_ = port.value();
  EXPECT_TRUE(server_->running());
  EXPECT_EQ(exchange("GET /again HTTP/1.1\r\n\r\n").bytes,
            serialize_response({200, "text/plain", "GET /again []"}, true));
}

// Each error starts with a fixed French sentence followed by the cause: the system's message for a
// busy port, or the parser's message for a bad address. "other" is a second server that tries to
// take server_'s port.
TEST_F(ConnectionServerTest, StartErrorsAreFrenchSentencesWithTheCause) {
  start();
  ConnectionServer other{RequestHandler(test_routes)};
  struct Row {
    const char *name;
    std::function<Result<std::uint16_t>()> attempt;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"port taken", [&] { return other.start("127.0.0.1", port_); },
       "Impossible d'ouvrir le port Wi-Fi local : Address already in use"},
      {"not an IPv4 address", [&] { return other.start("999.0.0.1", 0); },
       "Impossible d'ouvrir le port Wi-Fi local : Adresse IPv4 invalide : 999.0.0.1"},
      {"already running", [&] { return server_->start("127.0.0.1", 0); }, "Le serveur est déjà démarré."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Result<std::uint16_t> result = row.attempt();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), row.error);
  }
  // A failed start leaves the server stopped, and the refused second start leaves the running one
  // untouched.
  EXPECT_FALSE(other.running());
  EXPECT_TRUE(server_->running());
}

TEST_F(ConnectionServerTest, ThrowingStreamHandlerEndsOnlyItsConnection) {
  std::atomic<bool> first{true};
  // first.exchange(false) returns true only once, so only the first connection's handler throws
  // and later ones use the normal handler.
  server_ = std::make_unique<ConnectionServer>(ConnectionServer::StreamHandler([&first](Stream &stream) {
    if (first.exchange(false)) {
      // Read first: closing with unread bytes would reset the connection.
      read_request(stream);
      throw std::runtime_error("route failed");
    }
    handle_connection(stream, test_routes);
  }));
  const Result<std::uint16_t> port = server_->start("127.0.0.1", 0);
  ASSERT_TRUE(port) << port.error();
  port_ = port.value();
  const Received failed = exchange("GET /json HTTP/1.1\r\n\r\n");
  // The connection whose handler threw ends with no answer but still gets an orderly close.
  EXPECT_EQ(failed.bytes, "");
  EXPECT_TRUE(failed.closed_by_peer);
  // The server goes on serving after a handler throws.
  EXPECT_EQ(exchange("GET /json HTTP/1.1\r\n\r\n").bytes, json_answer());
}

TEST(Socket, ListenerAndConnectionBasics) {
  Result<platform::Listener> listener = platform::Listener::bind("127.0.0.1", 0);
  ASSERT_TRUE(listener) << listener.error();
  const Result<std::uint16_t> port = listener.value().local_port();
  ASSERT_TRUE(port) << port.error();
  EXPECT_NE(port.value(), 0);
  ASSERT_TRUE(listener.value().set_non_blocking());

  // With nothing pending, a non-blocking listener reports none_waiting after the 10 ms wait
  // instead of blocking.
  EXPECT_EQ(listener.value().accept(10ms).kind, platform::AcceptResult::Kind::none_waiting);

  Connection client = connect_to(port.value());
  // Up to 5 s for the pending client connection to be accepted.
  platform::AcceptResult accepted = listener.value().accept(5000ms);
  ASSERT_EQ(accepted.kind, platform::AcceptResult::Kind::accepted) << accepted.error;
  Connection &server_side = *accepted.connection;
  EXPECT_EQ(server_side.peer_address(), "127.0.0.1");

  // Accepted connections block (bounded by their time-out) even though the
  // listener does not.
  ASSERT_TRUE(server_side.set_timeouts(100ms));
  char buf[16];
  // Nothing sent yet: the read waits the 100 ms time-out and returns a negative count.
  EXPECT_LT(server_side.read(buf, sizeof buf), 0);

  ASSERT_TRUE(client.write_all("ping"));
  // The four bytes written by the client arrive in one read of the 16-byte buffer here.
  EXPECT_EQ(server_side.read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
}

TEST(Socket, WritingToAPeerThatLeftFailsWithoutKillingTheProcess) {
  Result<platform::Listener> listener = platform::Listener::bind("127.0.0.1", 0);
  ASSERT_TRUE(listener) << listener.error();
  Connection client = connect_to(listener.value().local_port().value());
  platform::AcceptResult accepted = listener.value().accept(5000ms);
  ASSERT_EQ(accepted.kind, platform::AcceptResult::Kind::accepted) << accepted.error;
  // Bounds each send so a stalled write cannot hang the test.
  ASSERT_TRUE(accepted.connection->set_timeouts(5s));
  client.close();
  // Several megabytes: the peer's reset arrives while sending, and the next
  // send hits the closed socket (SIGPIPE unless suppressed).
  EXPECT_FALSE(accepted.connection->write_all(std::string(8 << 20, 'x')));
  // Once the connection has failed, further writes keep failing and do not end the process.
  EXPECT_FALSE(accepted.connection->write_all("again"));
}

} // namespace
} // namespace kestor::lan
