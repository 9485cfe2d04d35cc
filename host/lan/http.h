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

// A byte stream: a socket in production, a scripted fake in tests.
class Stream {
public:
  virtual ~Stream();
  // At most n bytes into buf. Returns the count (> 0), 0 when the peer closed,
  // < 0 on failure or time-out.
  virtual long read(char *buf, std::size_t n) = 0;
  // Everything or false.
  virtual bool write_all(std::string_view data) = 0;
};

struct Request {
  std::string method; // upper case
  std::string target; // as sent
  std::string path;   // decoded, valid UTF-8
  std::string query;  // raw, without the "?"
  std::optional<std::string> bearer;
  std::size_t content_length = 0; // announced, capped at kBodyLimit
  std::string body;               // at most content_length bytes; fewer when the peer stopped early
};

// Reads one request. Nothing means the connection is to be closed without an
// answer: the head was cut off, oversized or malformed, or the peer closed,
// failed or timed out before the head was complete.
std::optional<Request> read_request(Stream &stream);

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
};

std::string_view reason_phrase(int status);

// Status line and the four headers, each ended by CR LF, an empty line, then
// the body when with_body. Content-Length always gives the body's length, so
// that a HEAD answer carries the headers of the GET answer.
std::string serialize_response(const Response &response, bool with_body);

// HEAD receives the status line and headers only.
bool answers_with_body(const Request &request);

using RequestHandler = std::function<Response(const Request &)>;

// One connection's work: read the request, let the handler answer it, write
// the answer. Returns false when nothing was answered (unreadable request or
// failed write). A handler that throws is answered 500, so that an error in
// one route never leaves a client waiting for its time-out.
bool handle_connection(Stream &stream, const RequestHandler &handler);

} // namespace kestor::lan
