// The LAN server as the end-to-end tests reach it: the test harness (a
// separate process) starts it through POST /__bridge, a raw-socket client
// goes through join, sign-in, snapshot and change, and the owner's pull sees
// the change. Then the process is killed and started again on the same
// LOCALAPPDATA: the session and the applied operation survive.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lan/wifi_runtime.h"
#include "wifi_test_support.h"

extern char** environ;

namespace kestor::lan::testing {
namespace {

// A running kestor-harness, killed on destruction.
class HarnessProcess {
public:
  explicit HarnessProcess(const std::filesystem::path& home) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view e(*entry);
      if (e.starts_with("LOCALAPPDATA=") || e.starts_with("USERPROFILE=") || e.starts_with("HOME=")) continue;
      environment.emplace_back(e);
    }
    environment.push_back("LOCALAPPDATA=" + (home / "AppData" / "Local").string());
    environment.push_back("USERPROFILE=" + home.string());
    environment.push_back("HOME=" + home.string());
    std::vector<char*> envp;
    for (std::string& e : environment)
      envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string binary = KESTOR_HARNESS_BINARY;
    char* argv[] = {binary.data(), nullptr};
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
    if (spawned != 0) {
      pid_ = -1;
      return;
    }
    // The first line is the address, once the harness listens.
    std::string line;
    pollfd readable{stdout_, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 10000) > 0) {
      char buf[256];
      const ssize_t got = ::read(stdout_, buf, sizeof buf);
      if (got <= 0) break;
      line.append(buf, static_cast<std::size_t>(got));
    }
    const std::string prefix = "http://127.0.0.1:";
    if (line.starts_with(prefix)) port_ = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
  }

  ~HarnessProcess() { kill(); }

  // SIGKILL: no clean-up of any kind, as in a crash or a power cut.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (stdout_ >= 0) ::close(stdout_);
    stdout_ = -1;
  }

  std::uint16_t port() const { return port_; }

  // SIGTERM, as when the window closes: true when the process ended by
  // itself, with status 0, within `limit`.
  bool terminate_within(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Runs a command through the bridge; its result, parsed when it is JSON text.
  json bridge(std::string_view command, const json& args) {
    const json call = {{"cmd", command}, {"args", args}};
    const Answer answer = parse_answer(raw_exchange(port_, post("/__bridge", call.dump())).bytes);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.value("ok", false), true) << answer.body.dump();
    const json result = answer.body.value("result", json());
    return result.is_string() ? json::parse(result.get<std::string>(), nullptr, false) : result;
  }

private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::uint16_t port_ = 0;
};

json owner_snapshot() {
  json snapshot = sample_snapshot();
  // Real time here: the invitation must be valid now.
  snapshot["invitations"][0]["expire_le_ms"] = system_clock_ms() + 900000;
  return snapshot;
}

TEST(WifiThroughTheHarness, ClientFlowAndRestart) {
  TempFolder home;
  const std::filesystem::path state_file =
      home.path() / "AppData" / "Local" / "KESTOR" / "com.kestor.plumora" / "wifi_state.json";
  std::string token;
  const json change = {{"op_uuid", "9b2f8c1e-3d4a-4f6b-8e7d-1a2b3c4d5e6f"},
                       {"type", "upsert"},
                       {"table", "ventes_avicoles"},
                       {"base_version", 4},
                       {"record", {{"id", "v1"}, {"numero_bon", "BV-001"}, {"montant_total", 180000}}}};
  {
    HarnessProcess harness(home.path());
    ASSERT_NE(harness.port(), 0) << "the harness did not start";
    const json status =
        harness.bridge("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", owner_snapshot().dump()}});
    ASSERT_EQ(status.at("actif"), true) << status;
    EXPECT_EQ(status.at("ip"), "127.0.0.1");
    const auto lan = status.at("port").get<std::uint16_t>();
    EXPECT_EQ(status.at("url_base"), "http://127.0.0.1:" + std::to_string(lan));

    const Answer page = parse_answer(raw_exchange(lan, get("/rejoindre-equipe?invite=123456")).bytes);
    EXPECT_EQ(page.status, 200);
    const Answer joined = parse_answer(raw_exchange(lan, post("/api/wifi/rejoindre", R"({"code":"123456"})")).bytes);
    ASSERT_EQ(joined.status, 200) << joined.body;
    const Answer salt = parse_answer(raw_exchange(lan, get("/api/wifi/salt?identifiant=awa")).bytes);
    EXPECT_EQ(salt.body.at("sel_hex"), joined.body.at("sel_hex"));
    const Answer signed_in =
        parse_answer(raw_exchange(lan, post("/api/wifi/login", json({{"identifiant", "awa"},
                                                                     {"pin_hash_hex", hash_of('1')},
                                                                     {"mot_de_passe_hash_hex", hash_of('2')},
                                                                     {"code_invite", "123456"},
                                                                     {"device_label", "Tecno Spark"}})
                                                                   .dump()))
                         .bytes);
    ASSERT_EQ(signed_in.status, 200) << signed_in.body;
    token = signed_in.body.at("token");
    const Answer shared = parse_answer(raw_exchange(lan, get("/api/wifi/snapshot", token)).bytes);
    ASSERT_EQ(shared.status, 200);
    EXPECT_EQ(shared.body.at("tables").at("ventes_avicoles").at(0).at("version_enregistrement"), 4);
    const Answer mutated = parse_answer(raw_exchange(lan, post("/api/wifi/mutate", change.dump(), token)).bytes);
    ASSERT_EQ(mutated.status, 200) << mutated.body;
    EXPECT_EQ(mutated.body.at("record").at("version_enregistrement"), 5);

    const json pulled = harness.bridge("tirer_mutations_wifi", json::object());
    ASSERT_EQ(pulled.at("mutations").size(), 1u);
    EXPECT_EQ(pulled.at("mutations").at(0).at("record"), mutated.body.at("record"));
    EXPECT_EQ(pulled.at("mutations").at(0).at("utilisateur"), "awa");
    EXPECT_EQ(pulled.at("invitations_maj").at(0).at("statut"), "consommee");
    EXPECT_EQ(pulled.at("sessions").at(0).at("device_label"), "Tecno Spark");
    harness.kill();
  }
  ASSERT_TRUE(std::filesystem::exists(state_file));

  HarnessProcess restarted(home.path());
  ASSERT_NE(restarted.port(), 0);
  // Stopped until the owner starts it again.
  EXPECT_EQ(restarted.bridge("etat_serveur_wifi", json::object()).at("actif"), false);
  const json status =
      restarted.bridge("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", owner_snapshot().dump()}});
  ASSERT_EQ(status.at("actif"), true);
  ASSERT_EQ(status.at("sessions").size(), 1u);
  EXPECT_EQ(status.at("sessions").at(0).at("token"), token);
  const auto lan = status.at("port").get<std::uint16_t>();
  EXPECT_EQ(parse_answer(raw_exchange(lan, get("/api/wifi/snapshot", token)).bytes).status, 200);
  const Answer replay = parse_answer(raw_exchange(lan, post("/api/wifi/mutate", change.dump(), token)).bytes);
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body.value("idempotent", false), true) << replay.body;
  EXPECT_TRUE(restarted.bridge("tirer_mutations_wifi", json::object()).at("mutations").empty());
}

// An idle phone connected to the LAN server must not keep the process (and
// its port) alive once the application is asked to end.
TEST(WifiThroughTheHarness, ExitsWithAnIdleConnectionOpen) {
  TempFolder home;
  HarnessProcess harness(home.path());
  ASSERT_NE(harness.port(), 0) << "the harness did not start";
  const json status = harness.bridge("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", owner_snapshot().dump()}});
  ASSERT_EQ(status.at("actif"), true) << status;
  Result<platform::Connection> idle =
      platform::Connection::connect("127.0.0.1", status.at("port").get<std::uint16_t>());
  ASSERT_TRUE(idle) << idle.error();
  std::this_thread::sleep_for(std::chrono::milliseconds(100)); // accepted, its thread waiting for a request
  EXPECT_TRUE(harness.terminate_within(std::chrono::seconds(3)));
}

} // namespace
} // namespace kestor::lan::testing
