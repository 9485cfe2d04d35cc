// The LAN server runtime: the six commands, start and stop, port choice, the
// LAN address probe and the state file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "lan/state_file.h"
#include "lan/wifi_commands.h"
#include "platform/udp_probe.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

using namespace std::chrono_literals;

// Polls the condition every 5 ms and gives up only after a failed check once 10 s have passed; it
// returns true at the first success.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Listeners on 127.0.0.1 that keep ports busy for a test.
std::vector<platform::Listener> occupy(unsigned first, unsigned count) {
  std::vector<platform::Listener> listeners;
  // Ports run from first to first + count - 1; a port that won't bind is skipped, so the vector
  // can hold fewer listeners than count.
  for (unsigned port = first; port < first + count; ++port) {
    // A port some other program holds is busy all the same.
    if (auto bound = platform::Listener::bind("127.0.0.1", static_cast<std::uint16_t>(port))) {
      listeners.push_back(std::move(bound.value()));
    }
  }
  // The ports stay busy only while the caller keeps this vector; destroying it closes them.
  return listeners;
}

// Only parses the file; a file that is not valid JSON throws and fails the test.
json write_and_read_back(const std::filesystem::path& path) {
  return json::parse(std::ifstream(path));
}

class WifiRuntimeTest : public WifiServerTest {
protected:
  // The commands are installed on the first call, so they are bound to the runtime that exists at
  // that moment; each test calls make_runtime or start before its first command.
  CommandResult command(std::string_view name, const json& args = json::object()) {
    if (!commands_ready) {
      install_wifi_commands(table, *runtime);
      commands_ready = true;
    }
    return table.invoke(name, args);
  }

  // Command table filled by install_wifi_commands; commands_ready keeps it from being filled
  // twice.
  CommandTable table;
  bool commands_ready = false;
};

TEST_F(WifiRuntimeTest, CommandsAnswerJsonTextAndCheckTheirArguments) {
  make_runtime();
  // Before any start: inactive, port 47820, revision 1 and an empty base address; the command
  // answers with JSON text.
  const CommandResult status = command("etat_serveur_wifi");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status.value(),
            R"({"actif":false,"ip":"127.0.0.1","port":47820,"revision":1,"sessions":[],"url_base":""})");

  // A pushed snapshot raises the revision from 1 to 2.
  const CommandResult pushed = command("maj_snapshot_wifi", {{"snapshotJson", sample_snapshot().dump()}});
  EXPECT_EQ(pushed.value(), R"({"ok":true,"revision":2})");
  const CommandResult invalid = command("maj_snapshot_wifi", {{"snapshotJson", "{\"comptes\":["}});
  ASSERT_FALSE(invalid);
  // The message is the fixed prefix followed by the parser's own detail, hence the length check as
  // well.
  EXPECT_TRUE(invalid.error().starts_with("Snapshot JSON invalide : ")) << invalid.error();
  EXPECT_GT(invalid.error().size(), std::string_view("Snapshot JSON invalide : ").size());
  // With nothing to pull, the change fields are null rather than empty lists.
  EXPECT_EQ(command("tirer_mutations_wifi").value(),
            R"({"comptes_maj":null,"invitations_maj":null,"mutations":[],"revision":2,"sessions":[]})");
  EXPECT_EQ(command("revoquer_session_wifi", {{"token", "abc"}}).value(), nullptr);
  EXPECT_EQ(command("arreter_serveur_wifi").value(), nullptr);

  struct Row {
    const char* name;
    json args;
    std::string error;
  };
  const std::string bad_port =
      "Argument « port » invalide pour la commande demarrer_serveur_wifi (entier de 0 à 65535 attendu).";
  // A port must be a whole number from 0 to 65535: -1, 70000 and 47820.5 share one message, and
  // text gets the "nombre attendu" message instead.
  const std::vector<Row> rows = {
      {"negative port", {{"port", -1}, {"snapshotJson", "{}"}}, bad_port},
      {"port above 65535", {{"port", 70000}, {"snapshotJson", "{}"}}, bad_port},
      {"fractional port", {{"port", 47820.5}, {"snapshotJson", "{}"}}, bad_port},
      {"port as text",
       {{"port", "47820"}, {"snapshotJson", "{}"}},
       "Argument « port » invalide pour la commande demarrer_serveur_wifi (nombre attendu)."},
      {"no snapshot", {{"port", 0}}, "Argument « snapshotJson » manquant pour la commande demarrer_serveur_wifi."},
      {"no token", json::object(), "Argument « token » manquant pour la commande revoquer_session_wifi."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows with a port, and the snapshot row that has none, target the start command; the only
    // other row targets revoke.
    const std::string name = row.args.contains("port") || row.name == std::string("no snapshot")
                                 ? "demarrer_serveur_wifi"
                                 : "revoquer_session_wifi";
    const CommandResult result = command(name, row.args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), row.error);
  }
  // None of the rejected starts left a server running.
  EXPECT_FALSE(runtime->running());
}

TEST_F(WifiRuntimeTest, StartThroughTheCommandAndStop) {
  make_runtime();
  // An unreadable snapshot is ignored silently by the start.
  const CommandResult started = command("demarrer_serveur_wifi", {{"port", 65535.0}, {"snapshotJson", "pas du json"}});
  ASSERT_TRUE(started) << started.error();
  // The command's value is JSON text, so it is parsed before its fields are compared.
  const json status = json::parse(started.value().get<std::string>());
  // The port really bound is read back, since 65535 may be busy on the machine.
  const auto bound = status.at("port").get<std::uint16_t>();
  EXPECT_EQ(status, json({{"actif", true},
                          {"ip", "127.0.0.1"},
                          {"port", bound},
                          {"revision", 1},
                          {"sessions", json::array()},
                          {"url_base", "http://127.0.0.1:" + std::to_string(bound)}}));
  EXPECT_TRUE(runtime->running());
  EXPECT_EQ(parse_answer(raw_exchange(bound, get("/api/wifi/info")).bytes).status, 200);

  EXPECT_TRUE(command("arreter_serveur_wifi"));
  EXPECT_FALSE(runtime->running());
  // Closing may lag behind the stop, so connects are retried until one fails, for up to 10 s.
  EXPECT_TRUE(eventually([&] { return !platform::Connection::connect("127.0.0.1", bound); }))
      << "the listener is still open after the stop";
  // Stopped: the last address and port stay, with no base address.
  EXPECT_EQ(json::parse(command("etat_serveur_wifi").value().get<std::string>()), json({{"actif", false},
                                                                                        {"ip", "127.0.0.1"},
                                                                                        {"port", bound},
                                                                                        {"revision", 1},
                                                                                        {"sessions", json::array()},
                                                                                        {"url_base", ""}}));

  // A new start binds again.
  const CommandResult restarted = command("demarrer_serveur_wifi", {{"port", 65535}, {"snapshotJson", "{}"}});
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_TRUE(runtime->running());
}

TEST_F(WifiRuntimeTest, PortZeroMeansTheUsualPort) {
  // The probe listener is a temporary and is closed at the end of this statement, which frees
  // 47820 for the runtime.
  if (!platform::Listener::bind("127.0.0.1", kDefaultLanPort)) GTEST_SKIP() << "47820 is in use on this machine";
  make_runtime();
  const Result<json> status = runtime->start(0, "{}");
  ASSERT_TRUE(status) << status.error();
  // The probe bind above is closed; another program could take the port in
  // between, in which case one of the next nine is bound.
  const auto port = status.value().at("port").get<unsigned>();
  // Port 0 selects the range 47820 to 47829.
  EXPECT_GE(port, 47820u);
  EXPECT_LT(port, 47830u);
}

TEST_F(WifiRuntimeTest, BusyRangeFallsBackToASystemPort) {
  struct Row {
    const char* name;
    std::uint16_t requested;
    unsigned busy_from;
    unsigned busy_count;
    unsigned range_end; // the bound port must lie outside [busy_from, range_end]
  };
  // range_end is inclusive: in the second row 65535 falls inside it, so a server bound there fails
  // the check.
  const std::vector<Row> rows = {
      {"47820 to 47829 taken", 0, 47820, 10, 47829},
      // Only 65530..65534 are tried: 65535, free, must not be taken.
      {"65530 tries five ports", 65530, 65530, 5, 65535},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The busy listeners live until the end of this loop pass, so they are still held while the
    // runtime starts.
    const std::vector<platform::Listener> busy = occupy(row.busy_from, row.busy_count);
    make_runtime();
    const Result<json> status = runtime->start(row.requested, "{}");
    ASSERT_TRUE(status) << status.error();
    const auto port = status.value().at("port").get<unsigned>();
    // Every port in the tried range is busy, so the port must come from outside it, chosen by the
    // system.
    EXPECT_TRUE(port < row.busy_from || port > row.range_end) << port;
    EXPECT_EQ(status.value().at("url_base"), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(parse_answer(raw_exchange(static_cast<std::uint16_t>(port), get("/api/wifi/info")).bytes).status, 200);
    // Stops this row's server before the next row builds a new runtime.
    runtime.reset();
  }
}

TEST_F(WifiRuntimeTest, StartWhileRunningAppliesTheSnapshotWithoutRebinding) {
  start();
  const std::uint16_t first_port = port;
  // The state file changed behind the server's back: it is read again.
  std::filesystem::create_directories(runtime->state_file_path()->parent_path());
  std::ofstream(*runtime->state_file_path()) << R"({"revision":100,"sessions":[],"applied_op_uuids":["op-x"]})";

  json snapshot = sample_snapshot();
  snapshot["app_nom"] = "Autre nom";
  // Port 0 here does not rebind: the port stays the first one and only the snapshot and the
  // re-read state file take effect.
  const Result<json> again = runtime->start(0, snapshot.dump());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again.value().at("port"), first_port);
  // The revision comes from the state file just written, not from the push.
  EXPECT_EQ(again.value().at("revision"), 100);
  EXPECT_EQ(call(get("/api/wifi/info")).body.at("app_nom"), "Autre nom");
  // State is read under the same mutex the API requests take.
  std::lock_guard lock(runtime->mutex());
  EXPECT_EQ(runtime->state().applied_op_uuids, std::deque<std::string>{"op-x"});
}

TEST_F(WifiRuntimeTest, LanAddressProbe) {
  struct Row {
    const char* name;
    // Answers are handed out in the order the candidates are asked; any candidate beyond the list
    // gets an error.
    std::vector<Result<std::string>> answers; // per candidate, in order; the rest fail
    std::string ip;
    std::size_t asked;
  };
  const std::vector<Row> rows = {
      {"first usable address wins",
       {Error{"réseau inaccessible"}, std::string("127.0.1.1"), std::string("169.254.10.20"), std::string("0.0.0.0"),
        std::string("192.168.43.17"), std::string("10.0.0.5")},
       "192.168.43.17",
       5},
      {"loopback only", {}, "127.0.0.1", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> asked;
    WifiOptions options = test_options();
    // Fake probe: records "host:port" for each question and answers from the row.
    options.probe = [&](std::string_view host, std::uint16_t probe_port) -> Result<std::string> {
      asked.push_back(std::string(host) + ":" + std::to_string(probe_port));
      const std::size_t i = asked.size() - 1;
      return i < row.answers.size() ? row.answers[i] : Result<std::string>(Error{"échec"});
    };
    runtime = std::make_unique<WifiRuntime>(options);
    const Result<json> status = runtime->start(65535, "{}");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status.value().at("ip"), row.ip);
    EXPECT_EQ(status.value().at("url_base"),
              "http://" + row.ip + ":" + std::to_string(status.value().at("port").get<int>()));
    // Fixed order of probed targets, all on port 80.
    const std::vector<std::string> candidates = {"192.168.1.1:80",  "192.168.0.1:80", "192.168.137.1:80",
                                                 "192.168.43.1:80", "10.0.0.1:80",    "172.16.0.1:80",
                                                 "8.8.8.8:80"};
    EXPECT_EQ(asked, std::vector<std::string>(candidates.begin(), candidates.begin() + row.asked));
    runtime.reset();
  }
}

TEST_F(WifiRuntimeTest, UsableLanAddresses) {
  for (const char* yes : {"192.168.1.20", "10.0.0.1", "172.16.5.4", "100.64.1.1", "169.253.1.1", "1.2.3.4"}) {
    EXPECT_TRUE(usable_lan_address(yes)) << yes;
  }
  // Also refused: fewer or more than four parts, a part above 255, IPv6, letters and empty text.
  for (const char* no : {"127.0.0.1", "127.1.2.3", "0.0.0.0", "169.254.0.1", "169.254.255.255", "", "1.2.3",
                         "1.2.3.4.5", "256.1.1.1", "::1", "a.b.c.d"}) {
    EXPECT_FALSE(usable_lan_address(no)) << no;
  }
  // The real probe on loopback: a UDP connect, nothing sent.
  const Result<std::string> local = platform::udp_local_address("127.0.0.1", 80);
  ASSERT_TRUE(local) << local.error();
  EXPECT_EQ(local.value(), "127.0.0.1");
}

TEST_F(WifiRuntimeTest, StateFileIsOwnerOnlyAndReplacedWhole) {
  start();
  const std::filesystem::path path = *runtime->state_file_path();
  // Location rule: local app data, then KESTOR, then the package folder, then wifi_state.json.
  EXPECT_EQ(path, local_app_data.path() / "KESTOR" / "com.kestor.plumora" / "wifi_state.json");
  std::filesystem::create_directories(path.parent_path());
  // Old content, longer than the new state, and loose permissions, so the check can tell a whole
  // replacement from an overwrite in place.
  std::ofstream(path) << "ancien contenu bien plus long que le nouveau, qui doit disparaître entièrement";
  ::chmod(path.c_str(), 0644);

  // The revoke command rewrites the file even when no session matches.
  runtime->revoke("inconnu");
  // The file parses as the new state alone, so none of the longer old text remains after it.
  EXPECT_EQ(write_and_read_back(path),
            json({{"applied_op_uuids", json::array()}, {"revision", 2}, {"sessions", json::array()}}));
  // Zero-initialised before stat fills it in.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Only the permission bits are compared: owner read and write, nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<std::string> names;
  // The folder must hold only the state file after the rewrite.
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"wifi_state.json"}) << "a temporary file was left behind";

  const std::string token = login_awa();
  runtime->revoke(token);
  // A matching revoke marks the session revoquee in the file instead of removing it.
  EXPECT_EQ(write_and_read_back(path).at("sessions").at(0).at("revoquee"), true);
  EXPECT_EQ(call(get("/api/wifi/snapshot", token)).body.at("erreur"), "Session révoquée par le Propriétaire.");
}

TEST_F(WifiRuntimeTest, StateFileIsReadAtStart) {
  make_runtime();
  // Computes the same path the runtime will use, so the file can be written before start reads it.
  const std::filesystem::path path = *state_file_path(local_app_data.path().string(), "com.kestor.plumora");
  std::filesystem::create_directories(path.parent_path());
  const json valid = {{"token", std::string(64, 'a')},
                      {"compte_id", "c-awa"},
                      {"expire_le_ms", kStartMs + 1},
                      {"derniere_activite_ms", kStartMs - 1000},
                      {"revoquee", false}};
  json revoked = valid;
  revoked["revoquee"] = true;
  json expired = valid;
  // An expiry equal to the start time counts as expired: a kept session must expire strictly after
  // now.
  expired["expire_le_ms"] = kStartMs;
  json stale = valid; // idle too long: kept, the session check refuses it
  stale["derniere_activite_ms"] = kStartMs - 400000;
  // At load, revoked and expired sessions and the non-object 42 are dropped, and the 2 among the
  // applied op uuids is dropped as well.
  std::ofstream(path) << json({{"sessions", {valid, revoked, expired, 42, stale}},
                               {"applied_op_uuids", {"op-1", 2, "op-3"}},
                               {"revision", 50}})
                             .dump();
  start();
  std::lock_guard lock(runtime->mutex());
  EXPECT_EQ(runtime->state().sessions, json({valid, stale}));
  EXPECT_EQ(runtime->state().applied_op_uuids, (std::deque<std::string>{"op-1", "op-3"}));
  // The revision is taken from the file as stored.
  EXPECT_EQ(runtime->state().revision, 50u);
}

TEST_F(WifiRuntimeTest, UnreadableStateFileIsIgnored) {
  // Truncated JSON, a top-level array, an empty file, and a negative revision with sessions as an
  // object: each is ignored as a whole.
  for (const char* content : {"{\"revision\":50,\"sessions\":[", "[1,2]", "", "{\"revision\":-3,\"sessions\":{}}"}) {
    SCOPED_TRACE(content);
    make_runtime();
    const std::filesystem::path path = *state_file_path(local_app_data.path().string(), "com.kestor.plumora");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
    start();
    // Revision 2 is what a start gives without any file, so nothing from these files was used.
    EXPECT_EQ(runtime->status().at("revision"), 2);
    EXPECT_FALSE(login_awa().empty());
    // The runtime is reset so the next content is read by a fresh start.
    runtime.reset();
  }
}

TEST_F(WifiRuntimeTest, NoLocalAppDataMeansNoStateFile) {
  // Without a local app data folder the runtime has no path to save to.
  with_state_folder = false;
  start();
  const std::string token = login_awa();
  // Mutate, revoke and logout all still work with nothing to save.
  EXPECT_EQ(
      call(post("/api/wifi/mutate", R"({"op_uuid":"6f702d31-0000-4000-8000-000000000001","type":"upsert","table":"t","record":{"id":"x"}})", token))
          .status,
      200);
  runtime->revoke(token);
  EXPECT_EQ(call(post("/api/wifi/logout", "", token)).status, 200);
  EXPECT_FALSE(runtime->state_file_path());
  // Nothing was created anywhere under the local app data folder.
  EXPECT_TRUE(std::filesystem::is_empty(local_app_data.path()));
}

TEST(StateFilePath, FolderNameRule) {
  struct Row {
    std::string identifier;
    std::string folder;
  };
  // Spaces and outer dots are trimmed, "/" and ":" become "_", and "é" becomes a single "_". Names
  // holding ".." inside, and names that end up empty or all dots, give com.kestor.app.
  const std::vector<Row> rows = {
      {"com.kestor.plumora", "com.kestor.plumora"},
      {"  ..com/kestor:app..  ", "com_kestor_app"},
      {"élevage", "_levage"},
      {"a..b", "com.kestor.app"},
      {"...", "com.kestor.app"},
      {"", "com.kestor.app"},
      {"../../etc", "com.kestor.app"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.identifier);
    EXPECT_EQ(package_folder_name(row.identifier), row.folder);
  }
  EXPECT_EQ(state_file_path(std::string("/tmp/lad"), "com.kestor.plumora"),
            std::filesystem::path("/tmp/lad/KESTOR/com.kestor.plumora/wifi_state.json"));
  // Without a local app data folder there is no path at all.
  EXPECT_FALSE(state_file_path(std::nullopt, "com.kestor.plumora"));
}

} // namespace
} // namespace kestor::lan::testing
