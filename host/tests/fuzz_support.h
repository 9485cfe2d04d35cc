#pragma once
// Shared by the libFuzzer targets that drive the LAN server's connection
// handler: an empty embedded client (files come from a folder instead), a
// scripted stream, the owner's sample data, and the checks made after each
// input.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets.h"
#include "lan/http.h"
#include "lan/json_fields.h"
#include "lan/mutations.h"
#include "lan/sessions.h"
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

namespace fuzz {

using kestor::lan::kReadPiece;
using nlohmann::json;

inline constexpr std::uint64_t kBaseMs = 1798000000000;

inline void check(bool condition) {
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

inline std::filesystem::path g_dist;

inline const json& base_snapshot() {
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

inline std::string request(std::string_view method, std::string_view path, std::string_view body) {
  return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

inline std::string answer_to(kestor::lan::WifiRuntime& runtime, const std::string& raw,
                             std::size_t piece = kReadPiece) {
  FuzzStream stream(raw, piece);
  runtime.serve(stream);
  return stream.written;
}

inline std::string login(kestor::lan::WifiRuntime& runtime, std::string_view identifier, std::string_view pin) {
  const std::string body = json({{"identifiant", identifier}, {"pin_hash_hex", pin}}).dump();
  const std::string answer = answer_to(runtime, request("POST", "/api/wifi/login", body));
  const json parsed = json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  return parsed.at("token").get<std::string>();
}

inline void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Status line, the four headers, and a body of the announced length (or no
// body at all, for HEAD). JSON bodies must be compact with sorted keys.
inline void check_answer(const std::string& answer) {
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

inline void check_state(kestor::lan::WifiRuntime& runtime, std::uint64_t revision_before) {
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

// What a phone can leave in the state, whatever it sends: operation ids that
// are UUIDs, table names and records within their bounds, records marked as
// examples only by the owner, and a bounded number of open sessions per
// account. Checked after requests only (the owner's snapshot is not bounded).
inline void check_phone_bounds(kestor::lan::WifiRuntime& runtime) {
  check(runtime.mutex().try_lock());
  const auto& state = runtime.state();
  for (const std::string& op : state.applied_op_uuids)
    check(kestor::lan::is_uuid(op));
  for (const auto& mutation : state.mutations) {
    check(mutation.at("table").get_ref<const std::string&>().size() <= kestor::lan::kMaxTableNameBytes);
    if (const auto* record = kestor::lan::field(mutation, "record")) {
      check(kestor::lan::to_text(*record).size() <= kestor::lan::kMaxRecordBytes);
      check(record->at("est_exemple") == false);
    }
  }
  std::map<std::string, std::size_t> open;
  for (const auto& session : state.sessions)
    if (!kestor::lan::is_true(session, "revoquee")) ++open[kestor::lan::text_or(session, "compte_id")];
  for (const auto& [account, count] : open)
    check(count <= kestor::lan::kSessionsPerAccount);
  runtime.mutex().unlock();
}

// A folder with a page, a script and a JSON file, removed at exit.
inline void make_dist_folder() {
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
}

// A runtime on the sample data, clock at kBaseMs; failed sign-ins are never
// held (the brake is tested on its own).
inline kestor::lan::WifiOptions runtime_options(std::uint64_t& now) {
  kestor::lan::WifiOptions options;
  options.now_ms = [&now] { return now; };
  options.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  options.files = {&kestor::client_assets(), g_dist};
  options.hold_answer = [](std::chrono::milliseconds) {};
  return options;
}

} // namespace fuzz
