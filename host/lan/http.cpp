/*
 * Parses one HTTP/1.1 request from a Stream and writes one answer back, with helpers that decode
 * URL components and repair UTF-8. read_request gathers the head up to the blank line, takes the
 * method, the target and four headers from it, caps the announced body length, then reads the
 * body. handle_connection chains read_request, the caller's handler and send_answer. Both
 * read_request and send_answer set a deadline on the stream before any I/O, so each phase of an
 * exchange is bounded as a whole.
 */
#include "lan/http.h"

#include <algorithm>
#include <vector>

namespace kestor::lan {

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBearerPrefix = "earer ";      // after "B" or "b"
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Accepts the same six characters as std::isspace in the C locale, without depending on the locale
// or on the sign of char.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Runs of whitespace count as one separator, and no word is ever empty: "GET  /a \t HTTP/1.1"
// gives three words.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i]))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i]))
      ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the first letter of the scheme may take either case, so "Bearer x" and "bearer x" match and
// "BEARER x" does not. A value that does not match gives nothing. Because the last header wins,
// that also clears a token from an earlier Authorization header.
std::optional<std::string> parse_bearer(std::string_view value) {
  if (value.size() <= 6) return std::nullopt;
  if (value[0] != 'B' && value[0] != 'b') return std::nullopt;
  if (value.substr(1, kBearerPrefix.size()) != kBearerPrefix) return std::nullopt;
  return std::string(trim(value.substr(1 + kBearerPrefix.size())));
}

// Only digits are accepted, after an optional "+": "+0012" gives 12. Any other character, or no
// digits, reads as 0, so no body is read. Digits stop accumulating once the value passes
// kBodyLimit, so the value stays below ten times the cap and cannot overflow.
std::size_t parse_content_length(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  std::size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    // Saturate instead of overflowing: any number of digits above the cap is the cap.
    if (length <= kBodyLimit) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length > kBodyLimit ? kBodyLimit : length;
}

// Length of a well-formed UTF-8 character at the start of bytes, or of the
// maximal subpart of an ill-formed one (at least 1). ok tells which.
std::size_t utf8_sequence(std::string_view bytes, bool& ok) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  ok = false;
  if (lead < 0x80) {
    ok = true;
    return 1;
  }
  std::size_t length = 0;
  // The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
  // and values above U+10FFFF (F4); C0, C1 and F5..FF never start a character.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  // Continuation bytes are checked in turn, and the first that is missing or out of range ends the
  // subpart there. E2 82 at the end of the input returns 2 with ok false. E0 80 returns 1, because
  // 80 is below E0's lower bound A0.
  std::size_t i = 1;
  for (; i < length; ++i) {
    if (i >= bytes.size()) return i;
    const unsigned char c = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return i;
  }
  ok = true;
  return length;
}

} // namespace

Stream::~Stream() = default;

void Stream::set_deadline(std::chrono::steady_clock::time_point) {}

void Stream::finish_answer() {}

// The function-local static outlives every call, so the returned reference stays valid.
const std::string& Stream::peer_address() const {
  static const std::string unknown;
  return unknown;
}

// Valid characters are copied unchanged, each ill-formed subpart becomes one U+FFFD, and the walk
// resumes right after it. "a", E0, 80, "b" gives "a", two U+FFFD (one for E0, one for the lone
// 80), then "b".
std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool ok = false;
    const std::size_t length = utf8_sequence(bytes, ok);
    if (ok) {
      out.append(bytes.substr(0, length));
    } else {
      out.append(kReplacement);
    }
    bytes.remove_prefix(length);
  }
  return out;
}

// A "%" is decoded only when two hex digits follow it, so "%zz" and a trailing "%4" stay literal.
// The decoded bytes then go through repair_utf8: "%C3%A9" gives "é", and "%FF" gives U+FFFD.
std::string decode_component(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
      continue;
    }
    if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
      continue;
    }
    bytes.push_back(c);
  }
  return repair_utf8(bytes);
}

std::optional<Request> read_request(Stream& stream, const BodyLimit& body_limit, std::chrono::milliseconds deadline) {
  stream.set_deadline(std::chrono::steady_clock::now() + deadline);
  std::string data;
  std::size_t head_end = std::string::npos;
  char piece[kReadPiece];
  // The limit applies to bytes collected without the blank line: a read that
  // completes the head is accepted, the next one past the limit is not made.
  while (head_end == std::string::npos) {
    if (data.size() > kHeadLimit) return std::nullopt;
    const long got = stream.read(piece, sizeof piece);
    // A count larger than the buffer is treated like a failure, so append never reads past piece.
    if (got <= 0 || static_cast<std::size_t>(got) > sizeof piece) return std::nullopt;
    // Searching restarts three bytes before the old end, so a blank line split across two reads is
    // still found. For example, if 10 bytes are held and end in "\r\n\r", a next read starting
    // with "\n" is matched from offset 7.
    const std::size_t search_from = data.size() >= kHeadEnd.size() ? data.size() - (kHeadEnd.size() - 1) : 0;
    data.append(piece, static_cast<std::size_t>(got));
    head_end = data.find(kHeadEnd, search_from);
  }

  // The head stops before the blank line. If it contains no CR LF, the whole head is the request
  // line and no headers are read.
  const std::string_view head = std::string_view(data).substr(0, head_end);
  const std::size_t first_line_end = head.find(kLineEnd);
  const std::string_view request_line = head.substr(0, first_line_end);
  const std::vector<std::string_view> words = split_words(request_line);
  if (words.size() < 2) return std::nullopt;

  Request request;
  request.method = ascii_upper(words[0]);
  request.target = std::string(words[1]);
  // Only the text before the first "?" is decoded into path; query keeps the raw rest for routes
  // to decode value by value.
  const std::size_t question = request.target.find('?');
  request.path = decode_component(std::string_view(request.target).substr(0, question));
  if (question != std::string::npos) request.query = request.target.substr(question + 1);

  // Only these headers matter; when one is repeated, the last occurrence wins.
  std::string_view rest =
      first_line_end == std::string_view::npos ? std::string_view() : head.substr(first_line_end + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find(kLineEnd);
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = ascii_lower(trim(line.substr(0, colon)));
    const std::string_view value = trim(line.substr(colon + 1));
    if (name == "authorization") request.bearer = parse_bearer(value);
    if (name == "content-length") request.content_length = parse_content_length(value);
    if (name == "host") request.host = std::string(value);
    if (name == "origin") request.origin = std::string(value);
  }
  // The route's limit can only lower a length already capped at kBodyLimit. It sees the method,
  // path and headers, but not the body.
  if (body_limit) request.content_length = std::min(request.content_length, body_limit(request));

  // Bytes beyond the announced length are dropped, and no read is made once
  // the length is reached: a second read would wait for the time-out.
  const std::size_t length = request.content_length;
  const std::string_view early = std::string_view(data).substr(head_end + kHeadEnd.size());
  request.body.assign(early.substr(0, length));
  while (request.body.size() < length) {
    const std::size_t wanted = std::min(kReadPiece, length - request.body.size());
    const long got = stream.read(piece, wanted);
    // A short body, whether from a peer close, a failure or the deadline, ends the loop without
    // refusing the request, so body may hold fewer bytes than content_length.
    if (got <= 0 || static_cast<std::size_t>(got) > wanted) break;
    request.body.append(piece, static_cast<std::size_t>(got));
  }
  return request;
}

std::string_view reason_phrase(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 204:
    return "No Content";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 409:
    return "Conflict";
  default:
    return "Internal Server Error";
  }
}

std::string serialize_response(const Response& response, bool with_body) {
  std::string out;
  out.reserve(160 + response.content_type.size() + response.content_security_policy.size() +
              (with_body ? response.body.size() : 0));
  out += "HTTP/1.1 ";
  out += std::to_string(response.status);
  out += ' ';
  out += reason_phrase(response.status);
  out += "\r\nContent-Type: ";
  out += response.content_type;
  if (!response.content_security_policy.empty()) {
    out += "\r\nContent-Security-Policy: ";
    out += response.content_security_policy;
  }
  out += "\r\nContent-Length: ";
  out += std::to_string(response.body.size());
  out += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (with_body) out += response.body;
  return out;
}

bool answers_with_body(const Request& request) {
  return request.method != "HEAD";
}

// finish_answer runs only after write_all succeeded.
bool send_answer(Stream& stream, const Response& response, bool with_body, std::chrono::milliseconds deadline) {
  stream.set_deadline(std::chrono::steady_clock::now() + deadline);
  const bool written = stream.write_all(serialize_response(response, with_body));
  if (written) stream.finish_answer();
  return written;
}

// No route body limit is applied here, only kBodyLimit and the default deadlines. An unreadable
// request gets no answer at all, while a throwing handler gets a plain-text 500.
bool handle_connection(Stream& stream, const RequestHandler& handler) {
  const std::optional<Request> request = read_request(stream);
  if (!request) return false;
  Response response;
  try {
    response = handler(*request);
  } catch (...) {
    response = Response{500, "text/plain", "Internal Server Error"};
  }
  return send_answer(stream, response, answers_with_body(*request));
}

} // namespace kestor::lan
