// libFuzzer target: whole requests through the LAN server's connection
// handler (routing, static files, every API route with a valid session), and
// any text as a pushed snapshot. After each input: no answer is malformed,
// every JSON answer is compact with sorted keys, the tables are still arrays,
// the sharing state's lock is free again, and what a phone left in the state
// is within its bounds.
//
// Input: byte 0 picks the piece size and the mode, byte 1 the clock (steps of
// 5 s, to cross the 5-minute idle limit); the rest is the request, where
// "@O@" and "@G@" stand for an operator's and a manager's session tokens,
// or, in snapshot mode, the snapshot text.
#include "fuzz_support.h"

using namespace fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_dist_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  const std::size_t piece = (control & 0x7F) == 0x7F ? kReadPiece : (control & 0x7F) + 1u;
  const bool snapshot_mode = (control & 0x80) != 0;
  std::uint64_t now = kBaseMs;
  const std::uint64_t later = kBaseMs + std::uint64_t{data[1]} * 5000;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

  kestor::lan::WifiRuntime runtime(runtime_options(now));
  check(runtime.push_snapshot(base_snapshot().dump()).ok());
  const std::string operator_token = login(runtime, "awa", "11");
  const std::string manager_token = login(runtime, "moussa", "22");
  now = later;

  std::uint64_t revision = runtime.state().revision;
  if (snapshot_mode) {
    (void)runtime.push_snapshot(input);
    check_state(runtime, revision);
    revision = runtime.state().revision;
    for (const std::string& raw :
         {request("GET", "/api/wifi/snapshot", ""), request("GET", "/api/wifi/info", ""),
          request("POST", "/api/wifi/mutate",
                  R"({"op_uuid":"6f702d31-0000-4000-8000-000000000001","type":"upsert","table":"ventes_avicoles","record":{"id":"v1"}})")}) {
      std::string authorised = raw;
      replace_all(authorised, "HTTP/1.1\r\n", "HTTP/1.1\r\nAuthorization: Bearer " + manager_token + "\r\n");
      check_answer(answer_to(runtime, authorised));
      check_state(runtime, revision);
    }
    (void)runtime.pull();
    check_state(runtime, revision);
    return 0;
  }

  std::string raw = input;
  replace_all(raw, "@O@", operator_token);
  replace_all(raw, "@G@", manager_token);
  check_answer(answer_to(runtime, raw, piece));
  check_state(runtime, revision);
  check_phone_bounds(runtime);
  (void)runtime.pull();
  return 0;
}
