// libFuzzer target: whole requests through the LAN server's connection
// handler (routing, static files, every API route with a valid session), and
// any text as a pushed snapshot. After each input: no answer is malformed,
// every JSON answer is compact with sorted keys, the tables are still arrays,
// and the sharing state's lock is free again.
//
// Input: byte 0 picks the piece size and the mode, byte 1 the clock (steps of
// 5 s, to cross the 5-minute idle limit); the rest is the request, where
// "@O@" and "@G@" stand for an operator's and a manager's session tokens,
// or, in snapshot mode, the snapshot text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assets.h"
#include "lan/http.h"
#include "lan/wifi_runtime.h"

// The fuzz build embeds no client: the files come from a folder instead.
namespace kestor::generated {
extern const EmbeddedFile kClientFiles[];
extern const std::size_t kClientFilesCount;
extern const EmbeddedFile kHostScripts[];
extern const std::size_t kHostScriptsCount;
const EmbeddedFile kClientFiles[] = {{"/none", nullptr, 0, 0}};
const std::size_t kClientFilesCount = 0;
const EmbeddedFile kHostScripts[] = {{"/none", nullptr, 0, 0}};
const std::size_t kHostScriptsCount = 0;
} // namespace kestor::generated

namespace {

using kestor::lan::kReadPiece;
using nlohmann::json;

constexpr std::uint64_t kBaseMs = 1798000000000;

void check(bool condition) {
  if (!condition) std::abort();
}

class FuzzStream final : public kestor::lan::Stream {
public:
  FuzzStream(std::string_view data, std::size_t piece) : data_(data), piece_(piece) {}

  long read(char* buf, std::size_t n) override {
    check(n > 0 && n <= kReadPiece);
    if (data_.empty()) return 0;
    const std::size_t count = std::min({n, piece_, data_.size()});
    std::memcpy(buf, data_.data(), count);
    data_.remove_prefix(count);
    return static_cast<long>(count);
  }

  bool write_all(std::string_view data) override {
    written += data;
    return true;
  }

  std::string written;

private:
  std::string_view data_;
  std::size_t piece_;
};

std::filesystem::path g_dist;

const json& base_snapshot() {
  static const json snapshot = json::parse(R"({
    "app_nom": "KESTOR Plumora", "app_version": "1.0.1", "identifiant_paquet": "com.kestor.plumora",
    "structure": {"nomOrganisme": "Ferme"},
    "comptes": [
      {"id": "c-o", "identifiant": "awa", "role": "operateur", "actif": true, "pin_hash_hex": "11", "sel_hex": "aa"},
      {"id": "c-g", "identifiant": "moussa", "role": "gestionnaire", "actif": true, "pin_hash_hex": "22"},
      {"id": "c-l", "identifiant": "binta", "role": "lecteur", "actif": true, "pin_hash_hex": "33"},
      {"id": "c-k", "identifiant": "kofi", "role": "operateur", "actif": true, "premier_acces": true,
       "pin_hash_hex": "44", "mot_de_passe_hash_hex": "55"},
      {"id": "c-x", "identifiant": "ancien", "role": "operateur", "actif": false, "pin_hash_hex": "66"}],
    "invitations": [
      {"code": "123456", "collaborateur_id": "c-o", "identifiant": "awa", "statut": "active", "expire_le_ms": 1798000900000},
      {"code": "222222", "collaborateur_id": "c-k", "identifiant": "kofi", "statut": "active", "expire_le_ms": 1},
      {"code": "333333", "identifiant": "KOFI", "statut": "annulee"}],
    "tables": {"ventes_avicoles": [{"id": "v1", "version_enregistrement": 4, "cree_le": "2026-12-01T08:00:00.000Z"}],
               "bandes_poulailler": []},
    "tombstones": [{"table": "ventes_avicoles", "id": "v0", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "x"}]
  })");
  return snapshot;
}

std::string request(std::string_view method, std::string_view path, std::string_view body) {
  return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

std::string answer_to(kestor::lan::WifiRuntime& runtime, const std::string& raw, std::size_t piece = kReadPiece) {
  FuzzStream stream(raw, piece);
  runtime.serve(stream);
  return stream.written;
}

std::string login(kestor::lan::WifiRuntime& runtime, std::string_view identifier, std::string_view pin) {
  const std::string body = json({{"identifiant", identifier}, {"pin_hash_hex", pin}}).dump();
  const std::string answer = answer_to(runtime, request("POST", "/api/wifi/login", body));
  const json parsed = json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  return parsed.at("token").get<std::string>();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Status line, the four headers, and a body of the announced length (or no
// body at all, for HEAD). JSON bodies must be compact with sorted keys.
void check_answer(const std::string& answer) {
  if (answer.empty()) return;
  check(answer.rfind("HTTP/1.1 ", 0) == 0);
  const std::size_t blank = answer.find("\r\n\r\n");
  check(blank != std::string::npos);
  const std::string head = answer.substr(0, blank);
  const std::string body = answer.substr(blank + 4);
  const std::size_t length_at = head.find("\r\nContent-Length: ");
  check(length_at != std::string::npos);
  check(head.find("\r\nCache-Control: no-store\r\nConnection: close") != std::string::npos);
  const std::size_t length = std::stoul(head.substr(length_at + 18));
  check(body.size() == length || body.empty());
  if (!body.empty() && head.find("\r\nContent-Type: application/json") != std::string::npos) {
    const json parsed = json::parse(body, nullptr, false);
    check(!parsed.is_discarded());
    check(parsed.dump(-1, ' ', false, json::error_handler_t::replace) == body);
  }
}

void check_state(kestor::lan::WifiRuntime& runtime, std::uint64_t revision_before) {
  // The lock must be free once a connection is done.
  check(runtime.mutex().try_lock());
  const auto& state = runtime.state();
  check(state.revision >= revision_before);
  check(state.tables.is_object());
  for (const auto& [name, records] : state.tables.items())
    check(records.is_array());
  check(state.sessions.is_array() && state.mutations.is_array() && state.tombstones.is_array());
  runtime.mutex().unlock();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/kestor-fuzz-dist-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  g_dist = folder;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dist, ec);
  });
  std::ofstream(g_dist / "index.html") << "<html><head><title>t</title></head><body></body></html>";
  std::filesystem::create_directories(g_dist / "assets");
  std::ofstream(g_dist / "assets" / "app.js") << "console.log(1);";
  // Compact and sorted like the API's answers, so that every JSON answer can be checked alike.
  std::ofstream(g_dist / "data.json") << "{\"a\":2,\"b\":1}";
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

  kestor::lan::WifiOptions options;
  options.now_ms = [&now] { return now; };
  options.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  options.files = {&kestor::client_assets(), g_dist};
  kestor::lan::WifiRuntime runtime(options);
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
                  R"({"op_uuid":"f1","type":"upsert","table":"ventes_avicoles","record":{"id":"v1"}})")}) {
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
  (void)runtime.pull();
  return 0;
}
