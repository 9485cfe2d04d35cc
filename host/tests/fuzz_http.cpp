// libFuzzer target: the request parser fed any bytes, in any piece sizes,
// ending with a close or a failure. The first input byte picks the delivery.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lan/http.h"

namespace {

using kestor::lan::kBodyLimit;
using kestor::lan::kHeadLimit;
using kestor::lan::kReadPiece;

void check(bool condition) {
  if (!condition) std::abort();
}

class FuzzStream final : public kestor::lan::Stream {
public:
  FuzzStream(std::string_view data, std::size_t piece, bool fail_at_end)
      : data_(data), piece_(piece), fail_at_end_(fail_at_end) {}

  long read(char *buf, std::size_t n) override {
    check(n > 0 && n <= kReadPiece);
    check(!ended_); // nothing may be read once the stream has ended
    if (data_.empty()) {
      ended_ = true;
      return fail_at_end_ ? -1 : 0;
    }
    const std::size_t count = std::min({n, piece_, data_.size()});
    std::memcpy(buf, data_.data(), count);
    data_.remove_prefix(count);
    consumed_ += count;
    return static_cast<long>(count);
  }

  bool write_all(std::string_view) override { return true; }

  std::size_t consumed() const { return consumed_; }

private:
  std::string_view data_;
  std::size_t piece_;
  bool fail_at_end_;
  bool ended_ = false;
  std::size_t consumed_ = 0;
};

bool is_valid_utf8(const std::string &text) {
  return kestor::lan::repair_utf8(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  // Piece sizes 1..127, or whole pieces; bit 7 ends with a failure instead of a close.
  const std::size_t piece = (control & 0x7F) == 0x7F ? kReadPiece : (control & 0x7F) + 1u;
  const bool fail_at_end = (control & 0x80) != 0;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

  FuzzStream stream(bytes, piece, fail_at_end);
  const auto request = kestor::lan::read_request(stream);
  // Reading stops within one piece of the head limit, plus at most the body.
  check(stream.consumed() <= kHeadLimit + kReadPiece + kBodyLimit);
  if (request) {
    check(!request->method.empty());
    check(std::none_of(request->method.begin(), request->method.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    check(!request->target.empty());
    check(request->content_length <= kBodyLimit);
    check(request->body.size() <= request->content_length);
    check(is_valid_utf8(request->path));
    check(request->query.size() < request->target.size() || request->query.empty());
    if (request->bearer) check(!request->bearer->empty());

    const kestor::lan::Response response{static_cast<int>(control) + 100, "text/plain", request->body};
    const std::string answer = kestor::lan::serialize_response(response, kestor::lan::answers_with_body(*request));
    check(answer.rfind("HTTP/1.1 ", 0) == 0);
    check(answer.find("\r\nContent-Length: " + std::to_string(request->body.size()) + "\r\n") != std::string::npos);
  }

  const std::string decoded = kestor::lan::decode_component(bytes);
  check(is_valid_utf8(decoded));
  check(decoded.size() <= bytes.size() * 3);
  return 0;
}
