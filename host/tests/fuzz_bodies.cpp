// libFuzzer target: large request bodies. A short input is repeated into a
// body of up to about 5 MiB (nested arrays, long strings, many keys…) and
// posted to each API route through the connection handler. After each input
// the answer is well formed, the state is sound and the lock free; libFuzzer's
// memory limits (set by scripts/test) catch a body that costs far more memory
// than its size.
//
// Input: byte 0 picks the route and the wrapper around the repeated part,
// bytes 1-2 how many times it is repeated; the rest is the repeated part.
#include "fuzz_support.h"

using namespace fuzz;

namespace {

constexpr std::size_t kLargestBody = 5 * 1024 * 1024;

constexpr std::string_view kRoutes[] = {"/api/wifi/login", "/api/wifi/rejoindre", "/api/wifi/logout",
                                        "/api/wifi/mutate"};

struct Wrapper {
  std::string_view before;
  std::string_view after;
};
constexpr Wrapper kWrappers[] = {
    {"", ""},
    {R"({"a":[)", "]}"},
    {R"({"identifiant":")", R"(","pin_hash_hex":"11"})"},
    {R"({"op_uuid":"f","type":"upsert","table":"ventes_avicoles","record":{"id":"v1","x":[)", "]}}"},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_dist_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string_view route = kRoutes[data[0] % std::size(kRoutes)];
  const Wrapper& wrapper = kWrappers[(data[0] / std::size(kRoutes)) % std::size(kWrappers)];
  const std::size_t repeats = std::size_t{data[1]} << 8 | data[2];
  const std::string_view part(reinterpret_cast<const char*>(data) + 3, size - 3);

  std::string body(wrapper.before);
  for (std::size_t i = 0; i <= repeats && body.size() + part.size() <= kLargestBody; ++i)
    body += part;
  body += wrapper.after;

  std::uint64_t now = kBaseMs;
  kestor::lan::WifiRuntime runtime(runtime_options(now));
  check(runtime.push_snapshot(base_snapshot().dump()).ok());
  const std::string token = login(runtime, "moussa", "22");
  const std::uint64_t revision = runtime.state().revision;

  std::string raw = request("POST", route, body);
  raw.insert(raw.find("\r\n") + 2, "Authorization: Bearer " + token + "\r\n");
  const std::string answer = answer_to(runtime, raw);
  check(!answer.empty());
  check_answer(answer);
  check_state(runtime, revision);
  return 0;
}
