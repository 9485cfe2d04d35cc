#pragma once
// HTTP/1.1 framing of the LAN server: one request per connection, no
// keep-alive, no pipelining, no chunked bodies. The parser reads through a
// tiny stream interface so that tests and the fuzzer drive it without sockets.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestor::lan {

// Protocol limits, written once.
inline constexpr std::size_t kReadPiece = 4096;
inline constexpr std::size_t kHeadLimit = 65535;
inline constexpr std::size_t kBodyLimit = 4194304; // 4 MiB
inline constexpr std::chrono::milliseconds kIoTimeout = std::chrono::seconds(5);

// Bounds of a whole exchange, beyond the time-out of each read and write: a
// client that sends its request or reads its answer a few bytes at a time
// cannot keep a connection thread (and its place among the 64) for ever.
// Generous for a phone on weak Wi-Fi: requests are small, answers (a
// snapshot of a whole farm) may take a while.
inline constexpr std::chrono::milliseconds kRequestDeadline = std::chrono::seconds(20);
inline constexpr std::chrono::milliseconds kAnswerDeadline = std::chrono::seconds(120);
// After the answer, what the client still sends is read and dropped for at
// most this long before the socket closes (see Stream::finish_answer).
inline constexpr std::chrono::milliseconds kLingerTime = std::chrono::seconds(2);

// A byte stream: a socket in production, a scripted fake in tests.
class Stream {
public:
  virtual ~Stream();
  // At most n bytes into buf. Returns the count (> 0), 0 when the peer closed,
  // < 0 on failure or time-out.
  virtual long read(char* buf, std::size_t n) = 0;
  // Everything or false.
  virtual bool write_all(std::string_view data) = 0;
  // Every later read and write fails once `at` has passed, whatever is left
  // of its own time-out. Streams without a clock ignore it.
  virtual void set_deadline(std::chrono::steady_clock::time_point at);
  // Once the answer is written, when the peer's input is left unread: tells
  // the peer nothing more comes, then reads and drops what it still sends,
  // briefly. Closing a socket with unread
  // input makes the system send a reset, which can destroy the answer before
  // the peer has read it (a body above the limit, say).
  virtual void finish_answer();
  // Dotted decimal address of the client, empty when unknown.
  virtual const std::string& peer_address() const;
};

struct Request {
  std::string method; // upper case
  std::string target; // as sent
  std::string path;   // decoded, valid UTF-8
  std::string query;  // raw, without the "?"
  std::optional<std::string> bearer;
  std::optional<std::string> host;   // the Host header, trimmed
  std::optional<std::string> origin; // the Origin header, trimmed
  std::size_t content_length = 0;    // announced, capped at kBodyLimit and the route's limit
  std::string body;                  // at most content_length bytes; fewer when the peer stopped early
};

// The most body bytes a request may bring, decided from its head (method and
// path): small routes need only a few KiB. The announced length is cut to it
// like to kBodyLimit, so such a request is answered for what was read.
using BodyLimit = std::function<std::size_t(const Request&)>;

// Reads one request within the deadline. Nothing means the connection is
// to be closed without an answer: the head was cut off, oversized or
// malformed, or the peer closed, failed or timed out before the head was
// complete.
std::optional<Request> read_request(Stream& stream, const BodyLimit& body_limit = {},
                                    std::chrono::milliseconds deadline = kRequestDeadline);

// "+" becomes a space, "%" and two hexadecimal digits become that byte, any
// other "%" stays; the result is then made valid UTF-8 (see repair_utf8).
// Used for the path and for query values.
std::string decode_component(std::string_view text);

// Replaces each maximal subpart of an ill-formed UTF-8 sequence by one U+FFFD
// (the practice the Unicode standard recommends, also followed by browsers'
// decoders): a byte that cannot start a sequence, a sequence cut short, an
// overlong form, a surrogate or a value above U+10FFFF never yields more than
// one U+FFFD per byte, and a valid character after a broken one survives.
std::string repair_utf8(std::string_view bytes);

struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  // Sent as Content-Security-Policy when not empty (the collaborators' page).
  std::string content_security_policy;
};

std::string_view reason_phrase(int status);

// Status line and the four headers (five with a policy), each ended by CR LF, an empty line, then
// the body when with_body. Content-Length always gives the body's length, so
// that a HEAD answer carries the headers of the GET answer.
std::string serialize_response(const Response& response, bool with_body);

// HEAD receives the status line and headers only.
bool answers_with_body(const Request& request);

using RequestHandler = std::function<Response(const Request&)>;

// Writes the answer within the deadline, then finishes the connection
// (Stream::finish_answer). False when the write failed.
bool send_answer(Stream& stream, const Response& response, bool with_body,
                 std::chrono::milliseconds deadline = kAnswerDeadline);

// One connection's work: read the request, let the handler answer it, write
// the answer. Returns false when nothing was answered (unreadable request or
// failed write). A handler that throws is answered 500, so that an error in
// one route never leaves a client waiting for its time-out.
bool handle_connection(Stream& stream, const RequestHandler& handler);

} // namespace kestor::lan
