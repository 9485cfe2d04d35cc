// HTTP framing through a scripted in-memory stream: no sockets involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lan/http.h"

namespace kestor::lan {
namespace {

// Delivers scripted pieces, one per read (or less when the reader asks for
// less), then ends with a close or a failure. Records what the parser asked.
class ScriptedStream final : public Stream {
public:
  // How the stream ends once the scripted pieces are used up: read returns 0 for a close and -1
  // for a failure.
  enum class End { close, fail };

  // Empty pieces are dropped because read would deliver them as a 0-byte read, which the parser
  // would take for a close in the middle of the script.
  explicit ScriptedStream(std::vector<std::string> pieces, End end = End::close) : end_(end) {
    for (std::string &piece : pieces) {
      if (!piece.empty()) pieces_.push_back(std::move(piece));
    }
  }

  // Splits data into pieces of piece_size bytes, the last one shorter. For example, 10 bytes with
  // a piece size of 4 give pieces of 4, 4 and 2. Empty data gives no pieces, so the very first
  // read ends the stream.
  static ScriptedStream chunked(std::string_view data, std::size_t piece_size, End end = End::close) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < data.size(); i += piece_size)
      pieces.emplace_back(data.substr(i, piece_size));
    return ScriptedStream(std::move(pieces), end);
  }

  // Hands out at most the rest of the current piece per call, less if the parser asks for less,
  // and keeps the remainder at offset_ for the next call. Every call is counted, including calls
  // made after the end.
  long read(char *buf, std::size_t n) override {
    ++reads_;
    largest_ask_ = std::max(largest_ask_, n);
    // After the last piece, every later call returns the end value again, not just the first one.
    if (next_ == pieces_.size()) return end_ == End::close ? 0 : -1;
    const std::string &piece = pieces_[next_];
    const std::size_t count = std::min(n, piece.size() - offset_);
    std::memcpy(buf, piece.data() + offset_, count);
    offset_ += count;
    // Moves to the next piece only when this one is fully delivered, so offset_ is 0 whenever
    // next_ points past the last piece.
    if (offset_ == piece.size()) {
      ++next_;
      offset_ = 0;
    }
    return static_cast<long>(count);
  }

  // Keeps the bytes even when writes are refused, so written() shows what the handler tried to
  // send. The return value alone reports the refusal.
  bool write_all(std::string_view data) override {
    written_.append(data);
    return writable_;
  }

  // Sum of the pieces not yet finished, minus what was already taken from the current one. For
  // example, pieces "abc" and "de" with offset_ 1 leave 5 - 1 = 4 bytes.
  std::size_t unread() const {
    std::size_t left = 0;
    for (std::size_t i = next_; i < pieces_.size(); ++i)
      left += pieces_[i].size();
    return left - offset_;
  }
  int reads() const { return reads_; }
  std::size_t largest_ask() const { return largest_ask_; }
  const std::string &written() const { return written_; }
  // From now on write_all returns false, which handle_connection must report.
  void refuse_writes() { writable_ = false; }

private:
  std::vector<std::string> pieces_;
  End end_;
  // Index of the piece being delivered; it equals pieces_.size() once the script is spent.
  std::size_t next_ = 0;
  // Bytes of pieces_[next_] already handed out.
  std::size_t offset_ = 0;
  int reads_ = 0;
  // Largest n the parser passed to read, checked against kReadPiece by the tests.
  std::size_t largest_ask_ = 0;
  std::string written_;
  bool writable_ = true;
};

// Feeds bytes to read_request in pieces of the given size. By default the whole request arrives in
// kReadPiece reads and ends with a close.
std::optional<Request> parse(std::string_view bytes, std::size_t piece = kReadPiece,
                             ScriptedStream::End end = ScriptedStream::End::close) {
  ScriptedStream stream = ScriptedStream::chunked(bytes, piece, end);
  return read_request(stream);
}

// header_lines must end each line with CRLF; the extra CRLF here is the blank line that closes the
// head. head_with("") gives a head with no headers at all.
std::string head_with(std::string_view header_lines) {
  return "POST /api HTTP/1.1\r\n" + std::string(header_lines) + "\r\n";
}

// A valid start of a head, `size` bytes long, without the blank line.
std::string unfinished_head(std::size_t size) {
  // The fixed start is 26 bytes, so size must be at least 26; the rest is padding in one header
  // value that never ends.
  const std::string start = "GET /big HTTP/1.1\r\nX-Pad: ";
  return start + std::string(size - start.size(), 'a');
}

// A request whose head (blank line included) is exactly `size` bytes.
std::string head_of_size(std::size_t size) {
  // The 4 bytes taken off are the pad line's CRLF plus the blank line, so head_of_size(kHeadLimit)
  // is exactly kHeadLimit bytes long.
  return unfinished_head(size - 4) + "\r\n\r\n";
}

// The method is upper-cased and the target is the second word of the first line. A line with fewer
// than two words, or a blank first line, makes read_request return nothing.
TEST(HttpRequestLine, MethodAndTarget) {
  struct Row {
    const char *name;
    std::string head;
    std::optional<std::string> method; // nothing: the connection closes unanswered
    std::string target;
  };
  const std::vector<Row> rows = {
      {"plain", "GET /a HTTP/1.1\r\n\r\n", "GET", "/a"},
      {"lower-case method", "get /a HTTP/1.1\r\n\r\n", "GET", "/a"},
      {"mixed case, no version", "pOsT /x\r\n\r\n", "POST", "/x"},
      {"runs of white space, extra words ignored", "  HEAD\t /t  HTTP/1.1 more words\r\n\r\n", "HEAD", "/t"},
      {"headers follow", "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", "DELETE", "/"},
      {"one word", "GET\r\nHost: x\r\n\r\n", std::nullopt, ""},
      {"one word and spaces", "GET   \r\n\r\n", std::nullopt, ""},
      {"empty line", "\r\n\r\n", std::nullopt, ""},
      {"blank line before the request line", "\r\nGET / HTTP/1.1\r\n\r\n", std::nullopt, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Request> request = parse(row.head);
    // ASSERT ends the whole test on a mismatch; when both sides agree there is no request, the row
    // is done.
    ASSERT_EQ(request.has_value(), row.method.has_value());
    if (!request) continue;
    EXPECT_EQ(request->method, *row.method);
    EXPECT_EQ(request->target, row.target);
  }
}

// The target splits at the first '?'. Only the part before it is percent-decoded, with '+' read as
// a space and invalid UTF-8 repaired; the query is kept byte for byte.
TEST(HttpRequestLine, PathIsDecodedAndQueryStaysRaw) {
  struct Row {
    const char *name;
    std::string target;
    std::string path;
    std::string query;
  };
  const std::vector<Row> rows = {
      {"no query", "/a/b", "/a/b", ""},
      {"query", "/a?x=1&y=%41+b", "/a", "x=1&y=%41+b"},
      {"empty query", "/p?", "/p", ""},
      {"split at the first ?", "/p?a?b", "/p", "a?b"},
      {"%3F is not a separator", "/p%3Fq", "/p?q", ""},
      {"plus and escapes", "/caf%C3%A9+cr%c3%a8me", "/caf\xC3\xA9 cr\xC3\xA8me", ""},
      {"encoded slash", "/a%2Fb", "/a/b", ""},
      {"encoded dots", "/%2e%2E/x", "/../x", ""},
      {"encoded plus stays a plus", "/a%2Bb", "/a+b", ""},
      {"% at the end", "/100%", "/100%", ""},
      {"% with one digit", "/x%4", "/x%4", ""},
      {"% with non-hex digits", "/%zz%4g", "/%zz%4g", ""},
      {"% before an escape", "/%%41", "/%A", ""},
      {"escaped invalid UTF-8", "/a%FFb",
       "/a\xEF\xBF\xBD"
       "b",
       ""},
      {"raw invalid UTF-8", "/a\xC3(", "/a\xEF\xBF\xBD(", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Request> request = parse("GET " + row.target + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, row.target);
    EXPECT_EQ(request->path, row.path);
    EXPECT_EQ(request->query, row.query);
  }
}

// decode_component applies the same rules as path decoding: %40 becomes '@', '+' becomes a space,
// and empty input stays empty.
TEST(HttpDecode, ComponentDecodingIsTheSameForQueryValues) {
  EXPECT_EQ(decode_component("jean.dupont%40ferme+nord"), "jean.dupont@ferme nord");
  EXPECT_EQ(decode_component(""), "");
}

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD.
TEST(HttpDecode, RepairUtf8ReplacesMaximalSubparts) {
  // r is the three-byte UTF-8 form of U+FFFD, so each expected output holds one r for every
  // replaced subpart.
  const std::string r = "\xEF\xBF\xBD";
  struct Row {
    const char *name;
    std::string input;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"ascii", "abc", "abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone continuation byte",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"overlong two bytes", "\xC0\xAF", r + r},
      {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", r + r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"never a lead byte", "\xF5\x80\xFF", r + r + r},
      {"truncated at the end", "a\xE2\x82", "a" + r},
      {"truncated before ascii",
       "\xE2\x82"
       "A",
       r + "A"},
      {"truncated four bytes",
       "\xF0\x9F\x98"
       "A",
       r + "A"},
      {"truncated before a valid character", "\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", r + r + r + r + r},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(repair_utf8(row.input), row.expected);
  }
}

// Against an independent encoder: every scalar value survives; surrogates and
// values past U+10FFFF written in the naive form are replaced byte by byte.
TEST(HttpDecode, RepairUtf8AgreesWithAnEncoderOverTheWholeRange) {
  // A naive encoder with no range checks. It writes surrogates and values above U+10FFFF in the
  // plain 3- or 4-byte pattern, which repair_utf8 must reject.
  const auto encode = [](std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  };
  std::string replacements;
  int failures = 0;
  // 0x1FFFFF is the largest value the 4-byte pattern can hold. The failure cap keeps a broken
  // repair from reporting hundreds of thousands of code points.
  for (std::uint32_t cp = 0; cp < 0x1FFFFF && failures < 5; ++cp) {
    const std::string bytes = encode(cp);
    // Example: 0xD800 is not a scalar value and encodes to 3 bytes, so three replacements are
    // expected. 0x110000 encodes to 4 bytes, so four are expected.
    const bool scalar = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    replacements.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i)
      replacements += "\xEF\xBF\xBD";
    const std::string expected = scalar ? bytes : replacements;
    if (repair_utf8(bytes) != expected) {
      ++failures;
      ADD_FAILURE() << "code point U+" << std::hex << cp;
    }
  }
}

// A token is taken only after the exact word "Bearer", a space and something non-blank, and it is
// trimmed at both ends. A length counts only when it is digits with at most one leading '+'. It is
// capped at kBodyLimit, so 4194305 and values that would wrap 64 bits give kBodyLimit. Any other
// value gives 0.
TEST(HttpHeaders, BearerAndContentLength) {
  struct Row {
    const char *name;
    std::string lines;
    std::optional<std::string> bearer;
    std::size_t content_length;
  };
  const std::vector<Row> rows = {
      {"bearer", "Authorization: Bearer abc\r\n", "abc", 0},
      {"lower-case scheme, spaces trimmed", "authorization: bearer   tok   \r\n", "tok", 0},
      {"name trimmed and case-blind", "  AUTHORIZATION\t:  Bearer x\r\n", "x", 0},
      {"token keeps inner spaces and colons", "Authorization: Bearer a b:c\r\n", "a b:c", 0},
      {"basic scheme", "Authorization: Basic dXNlcjpwYXNz\r\n", std::nullopt, 0},
      {"scheme alone", "Authorization: Bearer\r\n", std::nullopt, 0},
      {"scheme alone with trailing spaces", "Authorization: Bearer    \r\n", std::nullopt, 0},
      {"upper-case scheme", "Authorization: BEARER abc\r\n", std::nullopt, 0},
      {"no space after the scheme", "Authorization: Bearerabc\r\n", std::nullopt, 0},
      {"other first letter", "Authorization: Xearer abc\r\n", std::nullopt, 0},
      {"tab after the scheme", "Authorization: Bearer\tabc\r\n", std::nullopt, 0},
      {"other header name", "X-Authorization: Bearer abc\r\n", std::nullopt, 0},
      {"line without colon skipped", "Authorization Bearer abc\r\nContent-Length: 0\r\n", std::nullopt, 0},
      {"plain length", "Content-Length: 12\r\n", std::nullopt, 12},
      {"plus sign", "content-length: +12\r\n", std::nullopt, 12},
      {"leading zeros", "Content-Length: 0007\r\n", std::nullopt, 7},
      {"value trimmed", "Content-Length:   7 \t\r\n", std::nullopt, 7},
      {"letter inside", "Content-Length: 1a\r\n", std::nullopt, 0},
      {"minus sign", "Content-Length: -1\r\n", std::nullopt, 0},
      {"plus alone", "Content-Length: +\r\n", std::nullopt, 0},
      {"two plus signs", "Content-Length: ++1\r\n", std::nullopt, 0},
      {"inner space", "Content-Length: 1 2\r\n", std::nullopt, 0},
      {"hexadecimal", "Content-Length: 0x10\r\n", std::nullopt, 0},
      {"empty", "Content-Length:\r\n", std::nullopt, 0},
      {"at the cap", "Content-Length: 4194304\r\n", std::nullopt, kBodyLimit},
      {"above the cap", "Content-Length: 4194305\r\n", std::nullopt, kBodyLimit},
      {"would overflow 64 bits", "Content-Length: 99999999999999999999999999999\r\n", std::nullopt, kBodyLimit},
      {"2^64 + 1 would wrap to 1", "Content-Length: 18446744073709551617\r\n", std::nullopt, kBodyLimit},
      {"last occurrence wins", "Content-Length: 5\r\nContent-Length: 3\r\n", std::nullopt, 3},
      {"both headers", "Content-Length: 0\r\nAuthorization: Bearer t\r\nX-Other: y\r\n", "t", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Every row is a complete head, so each one must parse; only the header fields differ.
    const std::optional<Request> request = parse(head_with(row.lines));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->bearer, row.bearer);
    EXPECT_EQ(request->content_length, row.content_length);
  }
}

// The body is "0,1,2,…" up to at least 10000 bytes, so a lost or reordered byte changes it. The
// piece sizes range from single bytes to the whole request in one piece.
TEST(HttpBody, ArrivesWhateverThePieceSizes) {
  std::string body;
  for (int i = 0; body.size() < 10000; ++i)
    body += std::to_string(i) + ",";
  const std::string bytes = head_with("Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{1000}, kReadPiece, bytes.size()}) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    ScriptedStream stream = ScriptedStream::chunked(bytes, piece);
    const std::optional<Request> request = read_request(stream);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, body);
    // Even when a piece holds more than kReadPiece, the parser must never ask for more than
    // kReadPiece.
    EXPECT_LE(stream.largest_ask(), kReadPiece);
  }
}

// In the first row, "def" arrives in the same read as the head and is discarded, so only "more" (4
// bytes) is left. In the third row, the parser asks for just the 2 missing bytes, leaving "def"
// plus "more", 7 bytes. With no length, or an invalid one, the body is empty and nothing after the
// head is read.
TEST(HttpBody, StopsReadingAtTheAnnouncedLength) {
  struct Row {
    const char *name;
    std::vector<std::string> pieces;
    std::string body;
    std::size_t unread; // bytes the parser must leave in the stream
  };
  const std::string head = head_with("Content-Length: 3\r\n");
  const std::vector<Row> rows = {
      {"extra bytes in the head's read", {head + "abcdef", "more"}, "abc", 4},
      {"exact length in the head's read", {head + "abc", "more"}, "abc", 4},
      {"only the missing bytes are asked for", {head + "a", "bcdef", "more"}, "abc", 7},
      {"no length: nothing is read after the head", {head_with(""), "abc"}, "", 3},
      {"a letter in the length: body empty", {head_with("Content-Length: 3x\r\n"), "abc"}, "", 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A read past the end would fail: the parser must not need one.
    ScriptedStream stream(row.pieces, ScriptedStream::End::fail);
    const std::optional<Request> request = read_request(stream);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, row.body);
    EXPECT_EQ(stream.unread(), row.unread);
  }
}

// For both a close and a failure, the request is still returned. content_length keeps the
// announced 10 while the body holds only the 4 bytes that came.
TEST(HttpBody, PeerStoppingMidBodyKeepsWhatArrived) {
  for (ScriptedStream::End end : {ScriptedStream::End::close, ScriptedStream::End::fail}) {
    SCOPED_TRACE(end == ScriptedStream::End::close ? "close" : "failure");
    ScriptedStream stream({head_with("Content-Length: 10\r\n") + "ab", "cd"}, end);
    const std::optional<Request> request = read_request(stream);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content_length, 10u);
    EXPECT_EQ(request->body, "abcd");
  }
}

// An announced 123456789 is capped to kBodyLimit. The stream holds kBodyLimit + 100 bytes in
// 65536-byte pieces, and the parser stops exactly at the cap, leaving 100 bytes unread.
TEST(HttpBody, HugeLengthIsCappedAtFourMebibytes) {
  const std::string body(kBodyLimit + 100, 'x');
  ScriptedStream stream = ScriptedStream::chunked(head_with("Content-Length: 123456789\r\n") + body, 65536);
  const std::optional<Request> request = read_request(stream);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->content_length, kBodyLimit);
  EXPECT_EQ(request->body.size(), kBodyLimit);
  EXPECT_EQ(stream.unread(), 100u);
}

TEST(HttpHead, LimitAndCutOffHeads) {
  struct Row {
    const char *name;
    std::vector<std::string> pieces;
    ScriptedStream::End end;
    bool parsed;
  };
  // Per the row names, kHeadLimit is 65535, so this head is exactly at the limit, blank line
  // included.
  const std::string at_limit = head_of_size(kHeadLimit);
  // Four times the limit with no blank line: the parser must give up long before the end.
  const std::string endless = unfinished_head(kHeadLimit * 4);
  const std::vector<Row> rows = {
      {"head of exactly 65535 bytes", {at_limit}, ScriptedStream::End::close, true},
      {"head of exactly 65535 bytes, byte by byte",
       [&] {
         // One byte per read, so the blank line is found across many reads and the limit is
         // counted byte by byte.
         std::vector<std::string> bytes;
         for (char c : at_limit)
           bytes.emplace_back(1, c);
         return bytes;
       }(),
       ScriptedStream::End::close, true},
      {"blank line split across reads", {"GET / HTTP/1.1\r\n\r", "\n"}, ScriptedStream::End::fail, true},
      {"more than 65535 bytes without a blank line", {endless}, ScriptedStream::End::close, false},
      // The limit counts bytes collected without the blank line: a read that
      // completes the head may carry the total past it, one more read may not.
      {"65535 bytes without a blank line, then the blank line",
       {unfinished_head(kHeadLimit), "\r\n\r\n"},
       ScriptedStream::End::close,
       true},
      {"65536 bytes without a blank line, then the blank line",
       {unfinished_head(kHeadLimit + 1), "\r\n\r\n"},
       ScriptedStream::End::close,
       false},
      {"peer closes before the blank line", {"GET / HTTP/1.1\r\nHost: x\r\n"}, ScriptedStream::End::close, false},
      {"read fails before the blank line", {"GET / HTTP/1.1\r\n"}, ScriptedStream::End::fail, false},
      {"peer closes at once", {}, ScriptedStream::End::close, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedStream stream(row.pieces, row.end);
    const std::optional<Request> request = read_request(stream);
    EXPECT_EQ(request.has_value(), row.parsed);
    // The cap on what is asked holds whether the head is accepted or rejected.
    EXPECT_LE(stream.largest_ask(), kReadPiece);
  }
}

// One MiB with no line end at all. The bytes taken, total minus unread, must stay within one read
// past kHeadLimit.
TEST(HttpHead, EndlessHeadIsNotReadToTheEnd) {
  ScriptedStream stream = ScriptedStream::chunked(std::string(1 << 20, 'a'), kReadPiece);
  EXPECT_FALSE(read_request(stream));
  EXPECT_LE((1u << 20) - stream.unread(), kHeadLimit + kReadPiece);
}

// Headers come in a fixed order. Content-Length counts bytes, not characters: "<p>é</p>" is 9
// bytes because é takes two. Without the body only the head is written, but the length stays the
// same.
TEST(HttpResponse, ExactBytes) {
  struct Row {
    const char *name;
    Response response;
    bool with_body;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"json",
       {200, "application/json; charset=utf-8", R"({"ok":true})"},
       true,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 11\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\n{\"ok\":true}"},
      {"head keeps the body's length",
       {200, "text/html; charset=utf-8", "<p>é</p>"},
       false,
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 9\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\n"},
      {"no content",
       {204, "text/plain", ""},
       true,
       "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\n"},
      {"method not allowed",
       {405, "text/plain", "Method Not Allowed"},
       true,
       "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
       "Cache-Control: no-store\r\nConnection: close\r\n\r\nMethod Not Allowed"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(serialize_response(row.response, row.with_body), row.expected);
  }
}

// Statuses outside the known list, including 302, 418 and 0, all get "Internal Server Error".
TEST(HttpResponse, ReasonPhrases) {
  const std::vector<std::pair<int, std::string_view>> rows = {
      {200, "OK"},
      {204, "No Content"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {409, "Conflict"},
      {500, "Internal Server Error"},
      {302, "Internal Server Error"},
      {418, "Internal Server Error"},
      {0, "Internal Server Error"},
  };
  for (const auto &[status, phrase] : rows) {
    SCOPED_TRACE(status);
    EXPECT_EQ(reason_phrase(status), phrase);
  }
}

class HttpConnection : public ::testing::Test {
protected:
  // Keeps the request in seen so tests can tell whether the handler ran. It answers with method,
  // path and body joined by spaces.
  RequestHandler echo = [this](const Request &request) {
    seen = request;
    return Response{200, "text/plain", request.method + " " + request.path + " " + request.body};
  };
  std::optional<Request> seen;
};

TEST_F(HttpConnection, AnswersWithTheHandlersResponse) {
  // The lower-case method and the %20 reach the handler as "POST" and "/a b"; Content-Length: 2
  // makes "hi" the body.
  ScriptedStream stream({"post /a%20b HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"});
  EXPECT_TRUE(handle_connection(stream, echo));
  ASSERT_TRUE(seen);
  EXPECT_EQ(stream.written(), serialize_response({200, "text/plain", "POST /a b hi"}, true));
}

TEST_F(HttpConnection, HeadGetsHeadersOnly) {
  ScriptedStream stream({"head /x HTTP/1.1\r\n\r\n"});
  EXPECT_TRUE(handle_connection(stream, echo));
  // The echoed body would be "HEAD /x " (method, path and an empty body, 8 bytes). Its length is
  // sent but its bytes are not.
  EXPECT_EQ(stream.written(), "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n"
                              "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpConnection, UnreadableRequestIsNotAnswered) {
  // A single-word request line makes read_request fail. handle_connection returns false without
  // calling the handler or writing anything.
  ScriptedStream stream({"GET\r\n\r\n"});
  EXPECT_FALSE(handle_connection(stream, echo));
  EXPECT_FALSE(seen);
  EXPECT_EQ(stream.written(), "");
}

TEST_F(HttpConnection, ThrowingHandlerIsAnswered500) {
  ScriptedStream stream({"GET / HTTP/1.1\r\n\r\n"});
  // The handler's exception is caught and answered as a 500. The connection still counts as
  // handled, so the result is true.
  EXPECT_TRUE(handle_connection(stream, [](const Request &) -> Response { throw std::runtime_error("boom"); }));
  EXPECT_EQ(stream.written(), serialize_response({500, "text/plain", "Internal Server Error"}, true));
}

TEST_F(HttpConnection, FailedWriteIsReported) {
  ScriptedStream stream({"GET / HTTP/1.1\r\n\r\n"});
  // The 200 answer is still attempted, but write_all reports a failure, and handle_connection
  // passes it on as false.
  stream.refuse_writes();
  EXPECT_FALSE(handle_connection(stream, echo));
}

} // namespace
} // namespace kestor::lan
