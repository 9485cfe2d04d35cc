/*
 * Tests drive a WifiRuntime built from test_options. Its clock reads the atomic `now`, and its
 * environment answers only LOCALAPPDATA, pointed at a temporary folder. start() launches the
 * runtime with a snapshot and records the port it got, so it must run before any request is sent.
 * post and get build raw HTTP request text, raw_exchange sends it over a new connection and reads
 * until close, and parse_answer splits out the status and JSON body. http_answer and json_answer
 * build the exact bytes a test expects back. Flags such as with_state_folder and
 * use_embedded_files must be set before the runtime is made.
 */
#pragma once
// Shared by the LAN sharing tests: a runtime on 127.0.0.1 with a settable
// clock and LOCALAPPDATA, raw exchanges over real sockets, and a sample
// snapshot of the owner's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "config.h"
#include "lan/http.h"
#include "lan/wifi_runtime.h"
#include "platform/socket.h"

namespace kestor::lan::testing {

using nlohmann::json;

// A fixed starting instant, so the sample's expiry times (offsets from it) and the session timings
// are the same on every run.
inline constexpr std::uint64_t kStartMs = 1798000000000; // 2026-12-23T04:26:40.000Z
// Passed to set_timeouts on each test connection, so a server that never answers fails the
// exchange instead of blocking the test.
inline constexpr auto kClientTimeout = std::chrono::seconds(10);

// Credential hashes as the browser sends them: 64 lower-case hex digits.
inline std::string hash_of(char digit) {
  // No check is made on `digit`. For example, hash_of('d') is 64 'd' characters, so each digit
  // gives a different credential.
  return std::string(64, digit);
}

// A UUID standing for a test's operation label (at most 16 bytes): the
// label's bytes in hexadecimal, zero-padded, in the UUID's groups.
inline std::string op_id(std::string_view label) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Zero padding comes first. For example, "op-add" (6 bytes) gives 20 zeros followed by
  // 6f702d616464, which grouped becomes 00000000-0000-0000-0000-6f702d616464. Labels longer than
  // 16 bytes are cut, so the result always has 32 digits.
  std::string hex(32 - 2 * std::min<std::size_t>(label.size(), 16), '0');
  for (const char c : label.substr(0, 16)) {
    // High nibble first. The cast keeps bytes above 0x7F from sign-extending.
    hex += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
    hex += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
  TempFolder() {
    std::random_device random;
    // Two random_device draws make the name, so folders from separate tests or runs differ.
    path_ =
        std::filesystem::temp_directory_path() / ("kestor-lan-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// The owner's data as the owner's device pushes it.
inline json sample_snapshot() {
  // The accounts cover the roles proprietaire, operateur, lecteur and gestionnaire, a first-access
  // account and an inactive one. The invitations include active, consumed, cancelled and expired
  // ones, plus ones naming an unknown or inactive collaborator and one with no expiry and an empty
  // `collaborateur_id`.
  return {
      {"app_nom", "KESTOR Plumora"},
      {"app_version", "1.0.1"},
      {"identifiant_paquet", "com.kestor.plumora"},
      {"structure", {{"nomOrganisme", "Ferme Avicole du Plateau"}, {"devise", "FCFA"}}},
      {"comptes",
       {
           {{"id", "c-patron"},
            {"identifiant", "Patron"},
            {"nom_complet", "Koffi Mensah"},
            {"role", "proprietaire"},
            {"actif", true},
            {"sel_hex", "00112233445566778899aabbccddeeff"},
            {"pin_hash_hex", hash_of('0')}},
           {{"id", "c-awa"},
            {"identifiant", "awa"},
            {"nom_complet", "Awa Traoré"},
            {"role", "operateur"},
            {"actif", true},
            {"premier_acces", false},
            {"sel_hex", "0123456789abcdef0123456789abcdef"},
            {"pin_hash_hex", hash_of('1')},
            {"mot_de_passe_hash_hex", hash_of('2')}},
           {{"id", "c-binta"},
            {"identifiant", "binta"},
            {"nom_complet", "Binta Diallo"},
            {"role", "lecteur"},
            {"actif", true},
            {"sel_hex", "11"},
            {"pin_hash_hex", hash_of('3')}},
           {{"id", "c-moussa"},
            {"identifiant", "moussa"},
            {"nom_complet", "Moussa Keita"},
            {"role", "gestionnaire"},
            {"actif", true},
            {"sel_hex", "22"},
            {"pin_hash_hex", hash_of('4')}},
           {{"id", "c-kofi"},
            {"identifiant", "kofi"},
            {"nom_complet", "Kofi Asante"},
            {"role", "operateur"},
            {"actif", true},
            {"premier_acces", true},
            {"sel_hex", "33"},
            {"pin_hash_hex", hash_of('5')},
            {"mot_de_passe_hash_hex", hash_of('6')}},
           {{"id", "c-ancien"},
            {"identifiant", "ancien"},
            {"nom_complet", "Ancien Employé"},
            {"role", "operateur"},
            {"actif", false},
            {"sel_hex", "44"},
            {"pin_hash_hex", hash_of('7')}},
       }},
      {"invitations",
       {
           {{"code", "123456"},
            {"collaborateur_id", "c-awa"},
            {"identifiant", "awa"},
            {"statut", "active"},
            {"expire_le_ms", kStartMs + 900000}},
           {{"code", "222222"},
            {"collaborateur_id", "c-awa"},
            {"identifiant", "awa"},
            {"statut", "consommee"},
            {"expire_le_ms", kStartMs + 900000}},
           {{"code", "333333"},
            {"collaborateur_id", "c-awa"},
            {"identifiant", "awa"},
            {"statut", "annulee"},
            {"expire_le_ms", kStartMs + 900000}},
           {{"code", "444444"},
            {"collaborateur_id", "c-kofi"},
            {"identifiant", "kofi"},
            {"statut", "active"},
            {"expire_le_ms", kStartMs - 1}},
           {{"code", "555555"},
            {"collaborateur_id", "c-inconnu"},
            {"identifiant", "inconnu"},
            {"statut", "active"},
            {"expire_le_ms", kStartMs + 900000}},
           {{"code", "666666"},
            {"collaborateur_id", "c-ancien"},
            {"identifiant", "ancien"},
            {"statut", "active"},
            {"expire_le_ms", kStartMs + 900000}},
           {{"code", "777777"}, {"collaborateur_id", ""}, {"identifiant", "KOFI"}, {"statut", "active"}},
       }},
      {"tables",
       {
           {"ventes_avicoles",
            {{{"id", "v1"},
              {"numero_bon", "BV-001"},
              {"nom_client", "Marché Central"},
              {"montant_total", 150000},
              {"version_enregistrement", 4},
              {"op_uuid", "op-v1"},
              {"cree_le", "2026-12-01T08:00:00.000Z"},
              {"modifie_le", "2026-12-02T08:00:00.000Z"},
              {"est_exemple", false},
              {"est_formation", false}}}},
           {"bandes_poulailler", json::array()},
       }},
      {"tombstones",
       {{{"table", "ventes_avicoles"},
         {"id", "v-old"},
         {"deleted_at", "2026-12-01T00:00:00.000Z"},
         {"deleted_by", "Patron"}}}},
  };
}

// The bytes received before the read loop ended. `closed_by_peer` is true only when the last read
// returned 0; it stays false after a read error, a timeout or a failed connect.
struct Exchange {
  std::string bytes;
  bool closed_by_peer = false;
};

// Sends raw bytes to 127.0.0.1:port and reads until the server closes.
inline Exchange raw_exchange(std::uint16_t port, std::string_view request) {
  Exchange result;
  // A failed connect records a test failure and returns an empty Exchange.
  Result<platform::Connection> connection = platform::Connection::connect("127.0.0.1", port);
  if (!connection) {
    ADD_FAILURE() << connection.error();
    return result;
  }
  platform::Connection& client = connection.value();
  EXPECT_TRUE(client.set_timeouts(kClientTimeout));
  EXPECT_TRUE(client.write_all(request));
  char buf[16384];
  for (;;) {
    // A negative count (an error or timeout) also ends the loop, leaving `closed_by_peer` false.
    const long got = client.read(buf, sizeof buf);
    if (got <= 0) {
      result.closed_by_peer = got == 0;
      return result;
    }
    result.bytes.append(buf, static_cast<std::size_t>(got));
  }
}

// The exact bytes of an answer: status line, the four headers (and the page's
// policy for HTML), the body.
inline std::string http_answer(std::string_view status_line, std::string_view content_type, std::string_view body,
                               bool with_body = true) {
  // The policy header is added only for HTML content types, between Content-Type and
  // Content-Length.
  const std::string policy = content_type.starts_with("text/html")
                                 ? "\r\nContent-Security-Policy: " + std::string(config::kLanPagePolicy)
                                 : std::string();
  std::string out = "HTTP/1.1 " + std::string(status_line) + "\r\nContent-Type: " + std::string(content_type) +
                    policy + "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  // With `with_body` false, Content-Length still gives the body's size but the body bytes are left
  // out.
  if (with_body) out += body;
  return out;
}

inline std::string json_answer(std::string_view status_line, std::string_view body) {
  return http_answer(status_line, "application/json; charset=utf-8", body);
}

inline std::string post(std::string_view path, std::string_view body, std::string_view token = "") {
  std::string request =
      "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  // Authorization is sent only when a token is given. The header order is fixed, so requests are
  // byte-identical across runs.
  if (!token.empty()) request += "Authorization: Bearer " + std::string(token) + "\r\n";
  return request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

inline std::string get(std::string_view target, std::string_view token = "") {
  std::string request = "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + std::string(token) + "\r\n";
  // A GET has no body; the request ends with the blank line.
  return request + "\r\n";
}

struct Answer {
  // Stays 0 when the answer is 12 bytes or shorter.
  int status = 0;
  json body;
};

// Status code and JSON body of a raw answer (null body when not JSON).
inline Answer parse_answer(const std::string& bytes) {
  Answer answer;
  // Offsets 9 to 11 hold the code after "HTTP/1.1 ".
  if (bytes.size() > 12) answer.status = std::stoi(bytes.substr(9, 3));
  const auto blank = bytes.find("\r\n\r\n");
  // The body is everything after the first blank line, parsed without throwing. With no blank
  // line, the body stays null.
  if (blank != std::string::npos) answer.body = json::parse(bytes.substr(blank + 4), nullptr, false);
  return answer;
}

// A runtime on 127.0.0.1 with its own clock and LOCALAPPDATA, and helpers to
// talk to it over real sockets.
class WifiServerTest : public ::testing::Test {
protected:
  // Options of a test runtime: loopback, no LAN probe, the settable clock,
  // LOCALAPPDATA when `with_state_folder`.
  WifiOptions test_options(bool with_state_folder = true) {
    WifiOptions options;
    // Binds to loopback only.
    options.bind_address = std::string(kLoopback);
    // Reads `now` at each call, so a test moves the runtime's clock by storing a new value.
    options.now_ms = [this] { return now.load(); };
    options.env = [this, with_state_folder](const char* name) -> std::optional<std::string> {
      if (with_state_folder && std::string_view(name) == "LOCALAPPDATA") return local_app_data.path().string();
      return std::nullopt;
    };
    // The probe always fails, so no network lookup is made.
    options.probe = [](std::string_view, std::uint16_t) -> Result<std::string> { return Error{"aucune route"}; };
    // Either the embedded client assets or none, plus the `dist` folder.
    options.files = {use_embedded_files ? &client_assets() : nullptr, dist.path()};
    return options;
  }

  void make_runtime(bool with_state_folder = true) {
    runtime = std::make_unique<WifiRuntime>(test_options(with_state_folder));
  }

  // 65535 leaves no port of the range to try, so the system picks a free
  // one: tests never compete with anything for 47820.
  static constexpr std::uint16_t kAnyFreePort = 65535;

  void start(const json& snapshot = sample_snapshot()) {
    // Builds the runtime only if the test has not already made one, using the fixture's
    // `with_state_folder`.
    if (!runtime) make_runtime(with_state_folder);
    const Result<json> status = runtime->start(kAnyFreePort, snapshot.dump());
    ASSERT_TRUE(status) << status.error();
    // The port the system actually picked, needed by every later exchange.
    port = status.value().at("port").get<std::uint16_t>();
  }

  // Stops the runtime at the end of each test, before the temporary folders are removed.
  void TearDown() override { runtime.reset(); }

  Exchange send(std::string_view request) { return raw_exchange(port, request); }
  // Each call opens its own connection, so no state carries over between requests on a socket.
  Answer call(std::string_view request) { return parse_answer(send(request).bytes); }

  // Signs in and returns the session token (empty on failure).
  std::string login(const json& body) {
    const Answer answer = call(post("/api/wifi/login", body.dump()));
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    // Returns an empty string when the login fails, for tests that check the result.
    return answer.status == 200 ? answer.body.at("token").get<std::string>() : std::string();
  }
  std::string login_awa() {
    return login({{"identifiant", "awa"}, {"pin_hash_hex", hash_of('1')}, {"mot_de_passe_hash_hex", hash_of('2')}});
  }

  // Atomic, so the clock callback can read it while a test stores a new time.
  std::atomic<std::uint64_t> now{kStartMs};
  bool use_embedded_files = true;
  bool with_state_folder = true; // LOCALAPPDATA set for the runtime
  TempFolder local_app_data;
  TempFolder dist;
  std::unique_ptr<WifiRuntime> runtime;
  // Stays 0 until start() succeeds.
  std::uint16_t port = 0;
};

} // namespace kestor::lan::testing
