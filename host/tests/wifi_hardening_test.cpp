// The LAN server facing slow, greedy and hostile clients on real loopback
// sockets: a slow reader, large bodies, slow-drip connections, an idle
// connection at exit, stop and start on the same port, guessing, oversized
// bodies, huge versions and the session list's growth.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lan/mutations.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs `work` on its own thread and tells whether it ended within `limit`.
// The work goes on regardless; the future's destructor waits for it.
template <typename Work> bool ends_within(std::future<void>& running, Work work, std::chrono::milliseconds limit) {
  running = std::async(std::launch::async, std::move(work));
  return running.wait_for(limit) == std::future_status::ready;
}

platform::Connection connect_from(std::uint16_t port, std::string_view from = {}) {
  Result<platform::Connection> connection = platform::Connection::connect("127.0.0.1", port, from);
  EXPECT_TRUE(connection) << connection.error();
  if (!connection) return {};
  EXPECT_TRUE(connection.value().set_timeouts(kClientTimeout));
  return std::move(connection.value());
}

// Reads until the server closes; the second member tells whether it closed
// cleanly (a reset or a time-out is not clean).
std::pair<std::string, bool> read_all(platform::Connection& connection) {
  std::string bytes;
  char buf[16384];
  for (;;) {
    const long got = connection.read(buf, sizeof buf);
    if (got <= 0) return {bytes, got == 0};
    bytes.append(buf, static_cast<std::size_t>(got));
  }
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A body of `bytes` bytes that parses into about bytes / 3 empty arrays.
std::string array_bomb(std::size_t bytes) {
  std::string body = R"({"a":[)";
  while (body.size() + 5 < bytes)
    body += "[],";
  body += "[]]}";
  return body;
}

class WifiHardeningTest : public WifiServerTest {
protected:
  // A runtime whose held answers are recorded instead of waited for.
  void start_recording_holds(const json& snapshot = sample_snapshot()) {
    WifiOptions options = test_options();
    options.hold_answer = [this](std::chrono::milliseconds duration) {
      std::unique_lock lock(holds_mutex);
      holds.push_back(duration.count());
      holds_changed.notify_all();
      holds_changed.wait(lock, [this] { return !hold_blocked; });
    };
    runtime = std::make_unique<WifiRuntime>(options);
    start(snapshot);
  }

  std::vector<long long> recorded_holds() {
    std::lock_guard lock(holds_mutex);
    return holds;
  }

  Answer call_from(std::string_view from, const std::string& request) {
    platform::Connection connection = connect_from(port, from);
    EXPECT_TRUE(connection.write_all(request));
    return parse_answer(read_all(connection).first);
  }

  std::mutex holds_mutex;
  std::condition_variable holds_changed;
  std::vector<long long> holds;
  bool hold_blocked = false;
};

json wrong_pin(std::string_view identifier = "awa") {
  return {{"identifiant", identifier}, {"pin_hash_hex", hash_of('9')}, {"mot_de_passe_hash_hex", hash_of('2')}};
}

// A farm with many sales: its snapshot is far larger than what the socket
// buffers hold, so a client that does not read blocks the answer's writing.
json large_snapshot() {
  json snapshot = sample_snapshot();
  json sales = json::array();
  // Few records with long notes: as large as a big farm's, cheaper to build.
  const std::string notes(10000, 'n');
  for (int i = 0; i < 1500; ++i)
    sales.push_back({{"id", "v" + std::to_string(i)}, {"nom_client", "Client"}, {"notes", notes}});
  snapshot["tables"]["ventes_avicoles"] = std::move(sales);
  return snapshot;
}

TEST_F(WifiHardeningTest, ASlowReaderHoldsUpNeitherTheOwnerNorOtherDevices) {
  // A write may wait a minute for the reader here, far beyond the bound
  // below, which leaves room for a slow, sanitised build on a busy machine.
  WifiOptions options = test_options();
  options.server.io_timeout = 60s;
  runtime = std::make_unique<WifiRuntime>(options);
  start(large_snapshot());
  const std::string token = login_awa();
  ASSERT_FALSE(token.empty());

  // Asks for the snapshot and reads nothing, like a phone on very weak Wi-Fi.
  platform::Connection slow = connect_from(port);
  ASSERT_TRUE(slow.write_all(get("/api/wifi/snapshot", token)));
  std::this_thread::sleep_for(300ms); // the answer is being written and is stuck

  std::future<void> owner;
  EXPECT_TRUE(ends_within(
      owner,
      [&] {
        EXPECT_EQ(runtime->status().at("actif"), true);
        EXPECT_TRUE(runtime->push_snapshot(sample_snapshot().dump()));
        (void)runtime->pull();
      },
      15s))
      << "the owner's commands waited for the slow reader";
  EXPECT_EQ(call(get("/api/wifi/info")).status, 200);

  // The slow reader still gets the whole answer once it reads.
  const auto [bytes, clean] = read_all(slow);
  EXPECT_TRUE(clean);
  const Answer answer = parse_answer(bytes);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body.at("tables").at("ventes_avicoles").size(), 1500u);
}

TEST_F(WifiHardeningTest, AnAnswerNotReadBeforeItsDeadlineIsAbandoned) {
  WifiOptions options = test_options();
  options.server.answer_deadline = 1s;
  runtime = std::make_unique<WifiRuntime>(options);
  start(large_snapshot());
  const std::string token = login_awa();

  platform::Connection slow = connect_from(port);
  ASSERT_TRUE(slow.write_all(get("/api/wifi/snapshot", token)));
  // Reads a little now and then, never letting a single write wait its 5 s,
  // yet far too slowly for the answer to be done by its deadline.
  char buf[4096];
  std::size_t received = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(100ms);
    const long got = slow.read(buf, sizeof buf);
    if (got <= 0) break;
    received += static_cast<std::size_t>(got);
  }
  // The server has given up by now: what the buffers still hold comes, then
  // the end, well before the whole snapshot.
  received += read_all(slow).first.size();
  EXPECT_LT(received, 1500u * 10000u) << "the whole snapshot went out after its deadline";
  EXPECT_EQ(call(get("/api/wifi/info")).status, 200);
}

TEST_F(WifiHardeningTest, BurstOfLargeBodiesKeepsMemoryBounded) {
  start();
  const std::string token = login_awa();
  const std::string bomb = array_bomb(kBodyLimit);
  const long before = peak_rss_kib();

  struct Row {
    std::string path;
    int status;
    std::string erreur;
  };
  // Answered exactly as an empty body would be.
  const std::vector<Row> rows = {
      {"/api/wifi/mutate", 400, "Paramètres de mutation incomplets (table/op_uuid)."},
      {"/api/wifi/login", 401, "Identifiant introuvable sur l'appareil maître."},
      {"/api/wifi/rejoindre", 404, "Code d'invitation introuvable sur l'appareil maître."},
  };
  std::vector<std::thread> clients;
  std::mutex answers_mutex;
  std::vector<std::pair<std::size_t, Answer>> answers;
  for (std::size_t i = 0; i < 16; ++i) {
    clients.emplace_back([&, i] {
      const Answer answer = call(post(rows[i % rows.size()].path, bomb, token));
      std::lock_guard lock(answers_mutex);
      answers.emplace_back(i % rows.size(), answer);
    });
  }
  for (std::thread& client : clients)
    client.join();

  ASSERT_EQ(answers.size(), 16u);
  for (const auto& [row, answer] : answers) {
    SCOPED_TRACE(rows[row].path);
    EXPECT_EQ(answer.status, rows[row].status);
    EXPECT_EQ(answer.body, json({{"ok", false}, {"erreur", rows[row].erreur}}));
  }
  // Sixteen 4 MiB bodies held at once are 64 MiB, twice that with the bytes
  // read; parsing them into trees took about 2.4 GB before they were bounded.
  const long growth_mib = (peak_rss_kib() - before) / 1024;
  RecordProperty("peak_rss_growth_mib", static_cast<int>(growth_mib));
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kBoundMib = 900; // the sanitizer's shadow and quarantine
#else
  constexpr long kBoundMib = 400;
#endif
  EXPECT_LT(growth_mib, kBoundMib);
}

TEST_F(WifiHardeningTest, SmallRoutesReadOnlyWhatTheyNeed) {
  start();
  // A valid sign-in followed by padding up to 1 MiB: only the first 8 KiB are
  // read, which is not valid JSON, so the answer is that of an empty body.
  const std::string valid =
      json({{"identifiant", "awa"}, {"pin_hash_hex", hash_of('1')}, {"mot_de_passe_hash_hex", hash_of('2')}}).dump();
  const std::string padded = valid.substr(0, valid.size() - 1) + ",\"x\":\"" + std::string(1 << 20, 'x') + "\"}";
  const Answer answer = call(post("/api/wifi/login", padded));
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.body.at("erreur"), "Identifiant introuvable sur l'appareil maître.");
  // Within the limit the same sign-in works.
  EXPECT_EQ(call(post("/api/wifi/login", valid)).status, 200);
}

TEST_F(WifiHardeningTest, OversizedBodyStillReceivesItsAnswer) {
  start();
  // 5 MiB announced and sent: 4 MiB are read, the rest is drained rather
  // than reset, so that the client reads the refusal.
  std::string body(5 * 1024 * 1024, ' ');
  body.front() = '{';
  body.back() = '}';
  const Exchange exchange = send(post("/api/wifi/mutate", body));
  EXPECT_TRUE(exchange.closed_by_peer);
  const Answer answer = parse_answer(exchange.bytes);
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.body, json({{"ok", false}, {"erreur", "Jeton de session manquant."}}));
}

TEST_F(WifiHardeningTest, SlowDripClientsCannotTakeEveryPlace) {
  WifiOptions options = test_options();
  options.server.max_connections = 8;
  options.server.max_per_address = 3;
  options.server.request_deadline = 1500ms;
  // Without the cap, a device waits for a place until a dripping connection
  // times out: far beyond the bound below.
  options.server.io_timeout = 30s;
  runtime = std::make_unique<WifiRuntime>(options);
  start();

  // Ten connections from one device, each sending a byte now and then.
  std::vector<platform::Connection> drips;
  for (int i = 0; i < 10; ++i) {
    drips.push_back(connect_from(port, "127.0.0.2"));
    ASSERT_TRUE(drips.back().write_all("G"));
  }
  std::this_thread::sleep_for(200ms);
  // Another device is served at once, with places to spare for more.
  for (const char* other : {"127.0.0.3", "127.0.0.4"}) {
    SCOPED_TRACE(other);
    const Clock::time_point sent = Clock::now();
    EXPECT_EQ(call_from(other, get("/api/wifi/info")).status, 200);
    EXPECT_LT(Clock::now() - sent, 10s) << "the other device waited for the dripping one";
  }

  // A connection that keeps dripping is cut once its request is overdue,
  // although no single read waits long.
  platform::Connection& drip = drips.front();
  bool cut = false;
  for (int i = 0; i < 40 && !cut; ++i) {
    std::this_thread::sleep_for(100ms);
    cut = !drip.write_all("E");
  }
  if (!cut) {
    char buf[64];
    cut = drip.read(buf, sizeof buf) == 0;
  }
  EXPECT_TRUE(cut);
}

TEST_F(WifiHardeningTest, StoppingClosesIdleAndSlowConnections) {
  // Each wait for a client may last two minutes here: only closing the
  // connections can end them in time. The limit below leaves room for
  // freeing a large snapshot on a slow, sanitised build.
  WifiOptions options = test_options();
  options.server.io_timeout = 120s;
  options.server.request_deadline = 120s;
  runtime = std::make_unique<WifiRuntime>(options);
  start(large_snapshot());
  const std::string token = login_awa();
  platform::Connection idle = connect_from(port);
  platform::Connection slow = connect_from(port);
  ASSERT_TRUE(slow.write_all(get("/api/wifi/snapshot", token)));
  std::this_thread::sleep_for(300ms);

  std::future<void> ending;
  EXPECT_TRUE(ends_within(
      ending, [&] { runtime.reset(); }, 30s))
      << "the runtime waited for its clients";
}

TEST_F(WifiHardeningTest, StopThenStartKeepsThePort) {
  start();
  const std::uint16_t first = port;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    runtime->stop();
    const Result<json> status = runtime->start(first, sample_snapshot().dump());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status.value().at("port"), first);
    EXPECT_EQ(call(get("/api/wifi/info")).status, 200);
  }
}

TEST_F(WifiHardeningTest, RepeatedFailedSignInsAreHeldLongerAndLonger) {
  start_recording_holds();
  const Answer first = call(post("/api/wifi/login", wrong_pin().dump()));
  EXPECT_EQ(first.status, 401);
  EXPECT_EQ(first.body.at("erreur"), "Code PIN incorrect.");
  for (int i = 2; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const Answer answer = call(post("/api/wifi/login", wrong_pin().dump()));
    EXPECT_EQ(answer.status, first.status);
    EXPECT_EQ(answer.body, first.body);
  }
  // Five free failures, then one second more each time, at most ten.
  EXPECT_EQ(recorded_holds(), (std::vector<long long>{1000, 2000, 3000, 4000, 5000, 6000, 7000}));

  // A right PIN goes through without a wait and clears the count.
  EXPECT_FALSE(login_awa().empty());
  EXPECT_EQ(recorded_holds().size(), 7u);
  EXPECT_EQ(call(post("/api/wifi/login", wrong_pin().dump())).status, 401);
  EXPECT_EQ(recorded_holds().size(), 7u);
}

TEST_F(WifiHardeningTest, FailuresCountPerAccountAndPerAddress) {
  start_recording_holds();
  // One account tried from several devices: its own count grows.
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}) {
    EXPECT_EQ(call_from(from, post("/api/wifi/login", wrong_pin("binta").dump())).status, 401);
  }
  EXPECT_EQ(recorded_holds(), std::vector<long long>{1000});

  // Unknown identifiers from one device: that device's count grows, and
  // another device is not held for it.
  for (int i = 0; i < 6; ++i) {
    const Answer answer = call_from("127.0.0.8", post("/api/wifi/login", wrong_pin("x" + std::to_string(i)).dump()));
    EXPECT_EQ(answer.body.at("erreur"), "Identifiant introuvable sur l'appareil maître.");
  }
  EXPECT_EQ(recorded_holds(), (std::vector<long long>{1000, 1000}));
  EXPECT_EQ(call_from("127.0.0.9", post("/api/wifi/login", wrong_pin("moussa").dump())).status, 401);
  EXPECT_EQ(recorded_holds().size(), 2u);

  // Wrong invitation codes: counted per device, cleared by a right code.
  for (int i = 0; i < 6; ++i) {
    const Answer answer = call_from("127.0.0.10", post("/api/wifi/rejoindre", R"({"code":"000000"})"));
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body.at("erreur"), "Code d'invitation introuvable sur l'appareil maître.");
  }
  EXPECT_EQ(recorded_holds().size(), 3u);
  EXPECT_EQ(call_from("127.0.0.10", post("/api/wifi/rejoindre", R"({"code":"123456"})")).status, 200);
  EXPECT_EQ(call_from("127.0.0.10", post("/api/wifi/rejoindre", R"({"code":"000000"})")).status, 404);
  EXPECT_EQ(recorded_holds().size(), 3u);
}

TEST_F(WifiHardeningTest, AHeldFailureKeepsNeitherTheLockNorOthersWaiting) {
  start_recording_holds();
  {
    std::lock_guard lock(holds_mutex);
    hold_blocked = true;
  }
  for (int i = 0; i < 5; ++i)
    call(post("/api/wifi/login", wrong_pin().dump()));
  std::future<Answer> held =
      std::async(std::launch::async, [&] { return call(post("/api/wifi/login", wrong_pin().dump())); });
  {
    std::unique_lock lock(holds_mutex);
    ASSERT_TRUE(holds_changed.wait_for(lock, 10s, [&] { return !holds.empty(); }));
  }
  // While that answer is held: the owner's commands and another account's
  // sign-in (the same account's attempts wait their turn, see
  // WifiGuessingTest).
  EXPECT_EQ(runtime->status().at("actif"), true);
  EXPECT_EQ(call(get("/api/wifi/info")).status, 200);
  EXPECT_FALSE(login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}}).empty());
  EXPECT_NE(held.wait_for(0ms), std::future_status::ready);
  {
    std::lock_guard lock(holds_mutex);
    hold_blocked = false;
  }
  holds_changed.notify_all();
  EXPECT_EQ(held.get().body.at("erreur"), "Code PIN incorrect.");
}

TEST_F(WifiHardeningTest, TheSixthFailureReallyWaits) {
  start();
  for (int i = 0; i < 5; ++i)
    call(post("/api/wifi/login", wrong_pin().dump()));
  const Clock::time_point sent = Clock::now();
  EXPECT_EQ(call(post("/api/wifi/login", wrong_pin().dump())).status, 401);
  EXPECT_GE(Clock::now() - sent, 900ms);
}

TEST_F(WifiHardeningTest, VersionsStayWithinWhatABrowserCountsExactly) {
  start();
  const std::string token = login_awa();
  struct Row {
    const char* name;
    json base_version;
    std::uint64_t stored;
  };
  const std::vector<Row> rows = {
      {"largest 64-bit value", 18446744073709551615ULL, kLargestVersion},
      {"2^53", 9007199254740992ULL, kLargestVersion},
      {"the largest exact version again", kLargestVersion, kLargestVersion},
  };
  int op = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json mutation = {{"op_uuid", op_id("op-big-" + std::to_string(++op))},
                           {"type", "upsert"},
                           {"table", "ventes_avicoles"},
                           {"record", {{"id", "v1"}, {"nom_client", "Marché Central"}}},
                           {"base_version", row.base_version}};
    const Answer answer = call(post("/api/wifi/mutate", mutation.dump(), token));
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body.at("record").at("version_enregistrement").get<std::uint64_t>(), row.stored);
  }
  // An ordinary edit from an older version is still a conflict.
  const json stale = {{"op_uuid", op_id("op-stale")},
                      {"type", "upsert"},
                      {"table", "ventes_avicoles"},
                      {"record", {{"id", "v1"}}},
                      {"base_version", 4}};
  EXPECT_EQ(call(post("/api/wifi/mutate", stale.dump(), token)).status, 409);
}

TEST(SessionPruning, DeadSessionsAreForgottenUsableOnesNever) {
  constexpr std::uint64_t now = kStartMs + 10 * 86400000ULL;
  const auto session = [](std::string token, std::uint64_t created, std::uint64_t last, bool revoked) {
    return json{{"token", std::move(token)},
                {"cree_le_ms", created},
                {"derniere_activite_ms", last},
                {"expire_le_ms", created + kSessionLifetimeMs},
                {"revoquee", revoked}};
  };
  SharingState state;
  state.sessions = json::array({
      session("active", now - 3600000, now - 1000, false),
      session("revoked-recently", now - 3600000, now - 60000, true),
      session("idle-for-an-hour", now - 7200000, now - 3600000, false),
      session("revoked-three-days-ago", now - 4 * 86400000ULL, now - 3 * 86400000ULL, true),
      session("expired-three-days-ago", now - 4 * 86400000ULL, now - 3 * 86400000ULL - 1, false),
      "not a session",
  });
  prune_sessions(state, now);
  std::vector<std::string> kept;
  for (const json& s : state.sessions)
    kept.push_back(s.at("token"));
  EXPECT_EQ(kept, (std::vector<std::string>{"active", "revoked-recently", "idle-for-an-hour"}));

  // Past the cap, the dead ones that were idle longest go first.
  state.sessions = json::array();
  for (std::size_t i = 0; i < kSessionsKept + 10; ++i)
    state.sessions.push_back(session("dead-" + std::to_string(i), now - 86400000ULL, now - 86400000ULL + i, true));
  state.sessions.push_back(session("active", now - 1000, now - 1000, false));
  prune_sessions(state, now);
  ASSERT_EQ(state.sessions.size(), kSessionsKept);
  EXPECT_EQ(state.sessions.front().at("token"), "dead-11");
  EXPECT_EQ(state.sessions.back().at("token"), "active");
}

} // namespace
} // namespace kestor::lan::testing
