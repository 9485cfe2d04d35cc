// A signed-in collaborator's phone as an adversary, on real loopback sockets:
// the examples flag, operation ids and record bounds, lone surrogates from
// the owner's data, pages of other origins, parallel PIN guesses and the
// number of sessions per account.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lan/json_fields.h"
#include "lan/mutations.h"
#include "lan/routes.h"
#include "lan/sessions.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

using namespace std::chrono_literals;

// Builds a mutate body that upserts into the sales table, using the id op_id gives for the label.
// update copies extra over the body, so a row can replace op_uuid or table with a bad value while
// keeping the rest.
json upsert(std::string_view op, json record, json extra = json::object()) {
  json body = {{"op_uuid", op_id(op)}, {"type", "upsert"}, {"table", "ventes_avicoles"}, {"record", std::move(record)}};
  body.update(extra);
  return body;
}

// The exact body every refusal is compared against: ok set to false and the message under erreur.
json refusal(std::string_view message) {
  return {{"ok", false}, {"erreur", message}};
}

// Reads the whole file in binary, so sizes and contents compare byte for byte with what the server
// wrote.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WifiAdversaryTest : public WifiServerTest {
protected:
  // Posts the body to the mutate route as the given session and returns the status and parsed body
  // that call reads back.
  Answer mutate(const json& body, const std::string& token) {
    return call(post("/api/wifi/mutate", body.dump(), token));
  }
  // The path from state_file_path is dereferenced, so this is only called after start has given
  // the runtime a state file.
  std::string state_file_text() { return slurp(*runtime->state_file_path()); }
};

TEST_F(WifiAdversaryTest, TheExamplesFlagIsTheOwnersWhateverThePhoneSends) {
  // The snapshot gains a stored example record, so one row can try to clear the flag on it.
  json snapshot = sample_snapshot();
  snapshot["tables"]["ventes_avicoles"].push_back(
      {{"id", "v-exemple"}, {"nom_client", "Client exemple"}, {"version_enregistrement", 1}, {"est_exemple", true}});
  start(snapshot);
  const std::string token = login_awa();
  struct Row {
    const char* name;
    json record;
    bool stored;
  };
  // The stored flag depends only on the record already on the server. A new or real record is
  // stored false whatever is sent, even true or the text "true". The stored example keeps true
  // when false is sent or the flag is left out.
  const std::vector<Row> rows = {
      {"a real sale marked as an example", {{"id", "v1"}, {"montant_total", 20000}, {"est_exemple", true}}, false},
      {"a new sale marked as an example", {{"id", "v-neuve"}, {"est_exemple", true}}, false},
      {"a new sale with the flag as text", {{"id", "v-texte"}, {"est_exemple", "true"}}, false},
      {"an example unmarked", {{"id", "v-exemple"}, {"est_exemple", false}}, true},
      {"an example without the flag", {{"id", "v-exemple"}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer answer = mutate(upsert(row.name, row.record), token);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body.at("record").at("est_exemple"), row.stored);
  }
  // The owner's device receives the server's value.
  const json queue = runtime->pull().at("mutations");
  // pull hands the owner's device one queued mutation per accepted row, in order. Each one carries
  // the flag the server stored, not the phone's value.
  ASSERT_EQ(queue.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(queue[i].at("record").at("est_exemple"), rows[i].stored) << rows[i].name;
}

TEST_F(WifiAdversaryTest, OversizedIdentifiersAreRefusedAndNeverReachTheStateFile) {
  start();
  // A manager: may upsert and delete.
  const std::string token = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});
  // The state file's text before any refused request; only its size is compared at the end.
  const std::string before = state_file_text();
  ASSERT_FALSE(before.empty());
  const std::string uuid = op_id("op-borne");
  const json record = {{"id", "v-borne"}};
  struct Row {
    const char* name;
    json body;
    std::string erreur;
  };
  const std::string not_uuid = "Identifiant d'opération invalide (UUID attendu).";
  // Every row must be refused with 400 and its exact message. 2 << 20 is 2 097 152 bytes of
  // operation id. The UUID rows break the length or use g. Table and record ids go one byte past
  // 64 and 128.
  const std::vector<Row> rows = {
      {"2 MiB operation id", upsert("x", record, {{"op_uuid", std::string(2 << 20, 'a')}}), not_uuid},
      {"a label, not a UUID", upsert("x", record, {{"op_uuid", "op-1"}}), not_uuid},
      {"a UUID with one digit more", upsert("x", record, {{"op_uuid", uuid + "0"}}), not_uuid},
      {"a UUID with a letter beyond f", upsert("x", record, {{"op_uuid", "g" + uuid.substr(1)}}), not_uuid},
      {"a table name of 65 bytes", upsert("x", record, {{"table", std::string(65, 't')}}),
       "Nom de table trop long (64 caractères au plus)."},
      {"a record id of 129 bytes", upsert("x", {{"id", std::string(129, 'i')}}),
       "Identifiant d'enregistrement trop long (128 caractères au plus)."},
      {"a deleted id of 129 bytes",
       {{"op_uuid", uuid}, {"type", "delete"}, {"table", "ventes_avicoles"}, {"id", std::string(129, 'i')}},
       "Identifiant à supprimer trop long (128 caractères au plus)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer answer = call(post("/api/wifi/mutate", row.body.dump(), token));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, refusal(row.erreur));
  }
  // An unchanged size and an empty mutation queue show that no refused body reached the file or
  // the owner's queue.
  EXPECT_EQ(state_file_text().size(), before.size());
  EXPECT_EQ(runtime->pull().at("mutations"), json::array());

  // At their bounds, and with a UUID in capitals, all is accepted.
  const json at_bounds = upsert("x", {{"id", std::string(128, 'i')}},
                                {{"op_uuid", "9B2F8C1E-3D4A-4F6B-8E7D-1A2B3C4D5E6F"}, {"table", std::string(64, 't')}});
  // Exactly 128 and 64 bytes pass, and upper-case hex digits still make a valid UUID.
  EXPECT_EQ(mutate(at_bounds, token).status, 200);
}

TEST_F(WifiAdversaryTest, RecordsAndTextsAreBoundedWithAClearRefusal) {
  start();
  const std::string token = login_awa();
  // The note is kMaxTextCharacters two-byte é, so the limit is counted in characters: this note is
  // accepted though its byte count is twice the limit.
  std::string note;
  for (std::size_t i = 0; i < kMaxTextCharacters; ++i)
    note += "é";
  const std::string too_long_text =
      "Texte trop long dans la fiche (" + std::to_string(kMaxTextCharacters) + " caractères au plus par champ).";
  // Seven notes at the limit: each is allowed, together they are too large.
  json heavy = {{"id", "v-lourde"}};
  // At 10 000 characters each, seven ASCII notes make about 70 000 bytes, above 64 Kio (65 536).
  // None of them passes the per-text limit alone.
  for (int i = 0; i < 7; ++i)
    heavy["note" + std::to_string(i)] = std::string(kMaxTextCharacters, 'n');
  struct Row {
    const char* name;
    json body;
    int status;
    json erreur;
  };
  // The text limit applies to strings inside lists and to object keys, not only to field values.
  // The size limit is checked even on a record for a table that does not exist yet.
  const std::vector<Row> rows = {
      {"a note of 10 000 accented characters", upsert("note", {{"id", "v-note"}, {"notes", note}}), 200, nullptr},
      {"one character more", upsert("note+1", {{"id", "v-note"}, {"notes", note + "é"}}), 400, too_long_text},
      {"a long text nested in a list", upsert("liste", {{"id", "v-l"}, {"l", {std::string(10001, 'x')}}}), 400,
       too_long_text},
      {"a long key", upsert("cle", {{"id", "v-k"}, {std::string(10001, 'k'), 1}}), 400, too_long_text},
      {"a record of seven long notes, in a new table", upsert("lourde", heavy, {{"table", "table_neuve"}}), 400,
       "Fiche trop volumineuse (64 Kio au plus)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken per row, so each refusal is checked to leave the file exactly as the last accepted row
    // left it.
    const std::string file_before = state_file_text();
    const Answer answer = mutate(row.body, token);
    EXPECT_EQ(answer.status, row.status) << answer.body.dump().substr(0, 200);
    if (row.status == 400) {
      EXPECT_EQ(answer.body, refusal(row.erreur.get<std::string>()));
      EXPECT_EQ(state_file_text(), file_before);
    }
  }
  // The state is shared with the server's threads, so it is read under the runtime's mutex.
  std::lock_guard lock(runtime->mutex());
  EXPECT_FALSE(runtime->state().tables.contains("table_neuve")) << "a refused record left its table behind";
}

TEST(LoneSurrogates, AreReplacedAndEverythingElseKept) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"none", R"({"a":"é \u00e9 \ud83d\ude00"})", std::nullopt},
      {"a lone high half", R"({"a":"x\ud800y"})", R"({"a":"x\ufffdy"})"},
      {"a lone low half", R"({"a":"\uDC00"})", R"({"a":"\ufffd"})"},
      {"two high halves then a pair", R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      {"a high half at the end of the text", R"(["\ud800)", R"(["\ufffd)"},
      {"an escaped backslash before u", R"(["\\ud800"])", std::nullopt},
      {"in a key", R"({"\udfff":1})", R"({"\ufffd":1})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(without_lone_surrogates(row.text), row.expected);
  }
}

TEST_F(WifiAdversaryTest, ALoneSurrogateInTheOwnersDataNeitherStopsStartNorPush) {
  // As JSON.stringify writes a record holding half a pair (from a package).
  std::string text = sample_snapshot().dump();
  // dump writes the name as UTF-8, so the escape for a lone high half is spliced into the text by
  // hand, as JSON.stringify would write it.
  const std::string marked = "Marché Central";
  text.replace(text.find(marked), marked.size(), R"(Marché \ud83d Central)");
  make_runtime();
  const Result<json> status = runtime->start(65535, text);
  ASSERT_TRUE(status) << status.error();
  port = status.value().at("port").get<std::uint16_t>();
  const std::string token = login_awa();
  // An empty token would mean the accounts were not read from the repaired text.
  ASSERT_FALSE(token.empty()) << "the accounts of the snapshot were not taken";
  const Answer snapshot = call(get("/api/wifi/snapshot", token));
  // The lone half comes back as U+FFFD, the bytes EF BF BD, between the two words.
  EXPECT_EQ(snapshot.body.at("tables").at("ventes_avicoles")[0].at("nom_client"), "Marché \xEF\xBF\xBD Central");

  // The same text is accepted by push_snapshot as well as by start.
  const Result<json> pushed = runtime->push_snapshot(text);
  ASSERT_TRUE(pushed) << pushed.error();
  // A phone's body with one is read too.
  const Answer answer =
      call(post("/api/wifi/mutate",
                R"({"op_uuid":")" + op_id("surrogate") +
                    R"(","type":"upsert","table":"ventes_avicoles","record":{"id":"v-s","notes":"\udc00"}})",
                token));
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body.at("record").at("notes"), "\xEF\xBF\xBD");
}

TEST_F(WifiAdversaryTest, OnlyTheServersOwnAddressAndOriginAreAnswered) {
  start();
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const std::string rebound = "Adresse du serveur non reconnue : ouvrez l'adresse IP affichée par l'appareil maître.";
  const std::string other_page = "Requête venue d'une autre page refusée.";
  // Builds a raw HTTP/1.1 request whose Content-Length matches the body, so the server reads
  // exactly that body.
  const auto request = [](std::string method, std::string target, std::string headers, std::string body = "") {
    return method + " " + target + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  struct Row {
    const char* name;
    std::string request;
    int status;
    std::string refusal; // empty when answered
  };
  const std::string join = R"({"code":"123456"})";
  const std::vector<Row> rows = {
      {"own address and port", request("GET", "/api/wifi/info", "Host: " + own + "\r\n"), 200, ""},
      {"an address without port", request("GET", "/api/wifi/info", "Host: 192.168.1.5\r\n"), 200, ""},
      {"an IPv6 address", request("GET", "/api/wifi/info", "Host: [fe80::1]:47820\r\n"), 200, ""},
      {"no Host (HTTP/1.0)", "GET /api/wifi/info HTTP/1.0\r\n\r\n", 200, ""},
      {"a rebound name", request("GET", "/api/wifi/info", "Host: ferme.example:" + std::to_string(port) + "\r\n"), 403,
       rebound},
      {"a rebound name for the page", request("GET", "/", "Host: ferme.example\r\n"), 403, rebound},
      {"a test name outside the harness", request("GET", "/api/wifi/info", "Host: lan.test\r\n"), 403, rebound},
      {"an address with a bad port", request("GET", "/api/wifi/info", "Host: 127.0.0.1:8x\r\n"), 403, rebound},
      {"an address out of range", request("GET", "/api/wifi/info", "Host: 256.1.1.1\r\n"), 403, rebound},
      {"the own origin",
       request("POST", "/api/wifi/rejoindre", "Host: " + own + "\r\nOrigin: http://" + own + "\r\n", join), 200, ""},
      {"another page's text/plain post",
       request("POST", "/api/wifi/rejoindre",
               "Host: " + own + "\r\nOrigin: http://192.168.1.66\r\nContent-Type: text/plain\r\n", join),
       403, other_page},
      {"an opaque origin", request("POST", "/api/wifi/rejoindre", "Host: " + own + "\r\nOrigin: null\r\n", join), 403,
       other_page},
      {"an origin over HTTPS", request("GET", "/api/wifi/info", "Host: " + own + "\r\nOrigin: https://" + own + "\r\n"),
       403, other_page},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes = send(row.request).bytes;
    // "HTTP/1.1 " is nine characters, so the three digits at offset 9 are the status code.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::stoi(bytes.substr(9, 3)), row.status);
    if (row.refusal.empty()) continue;
    // API routes refuse with a JSON body, while the page route refuses with plain text.
    if (row.request.find("/api/") != std::string::npos) {
      EXPECT_EQ(bytes, json_answer("403 Forbidden", refusal(row.refusal).dump()));
    } else {
      EXPECT_EQ(bytes, http_answer("403 Forbidden", "text/plain", row.refusal));
    }
  }
  // Only the accepted join reserved the invitation; refused ones changed nothing.
  const json invitations = runtime->pull().at("invitations_maj");
  // The first pull reports the reservation from the one accepted join. A second pull has no
  // invitation change left to report and gives null.
  EXPECT_EQ(invitations[0].at("statut"), "reservee");
  EXPECT_EQ(runtime->pull().at("invitations_maj"), nullptr);
}

TEST_F(WifiAdversaryTest, TheTestHarnessAlsoAcceptsNamesOfTheTestDomain) {
  make_runtime();
  // Calling restrict_to_loopback before start lets the harness accept names under lan.test as
  // well, while other names are still refused.
  runtime->restrict_to_loopback();
  start();
  EXPECT_EQ(call("GET /api/wifi/info HTTP/1.1\r\nHost: lan.test:" + std::to_string(port) + "\r\n\r\n").status, 200);
  EXPECT_EQ(call("GET /api/wifi/info HTTP/1.1\r\nHost: ferme.example\r\n\r\n").status, 403);
}

TEST_F(WifiAdversaryTest, EachAccountKeepsABoundedNumberOfSessionsEndingTheOldest) {
  start();
  std::vector<std::string> tokens;
  // This makes three logins beyond the limit. The three oldest sessions end with the revocation
  // message, and the newest kSessionsPerAccount keep working. Another account's session is
  // untouched, and status lists exactly kSessionsPerAccount sessions for the first account.
  for (std::size_t i = 0; i < kSessionsPerAccount + 3; ++i)
    tokens.push_back(login_awa());
  const std::string other = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    const Answer answer = call(get("/api/wifi/snapshot", tokens[i]));
    if (i < 3) {
      EXPECT_EQ(answer.status, 401);
      EXPECT_EQ(answer.body, refusal("Session révoquée par le Propriétaire."));
    } else {
      EXPECT_EQ(answer.status, 200);
    }
  }
  EXPECT_EQ(call(get("/api/wifi/snapshot", other)).status, 200);
  std::size_t listed = 0;
  const json status = runtime->status();
  for (const json& session : status.at("sessions"))
    listed += session.at("compte_id") == "c-awa";
  EXPECT_EQ(listed, kSessionsPerAccount);
}

TEST_F(WifiAdversaryTest, TheStateFileEndsWithTheLatestStateAfterParallelChanges) {
  start();
  std::vector<std::thread> devices;
  // Eight devices log in, change one record and log out at once. Afterwards the file must match
  // the document built from the final state, not a state some earlier change saw.
  for (int i = 0; i < 8; ++i) {
    devices.emplace_back([&, i] {
      const std::string token = login_awa();
      mutate(upsert("parallele-" + std::to_string(i), {{"id", "v-p" + std::to_string(i)}}), token);
      call(post("/api/wifi/logout", "", token));
    });
  }
  for (std::thread& device : devices)
    device.join();
  std::string expected;
  {
    // Built under the mutex, so no server thread changes the state while it is being serialised.
    std::lock_guard lock(runtime->mutex());
    expected = to_text(state_file_document(runtime->state()));
  }
  EXPECT_EQ(state_file_text(), expected);
}

// Parallel wrong PINs for one account: one attempt at a time is decided and
// held; the others wait their turn outside the sharing lock.
class WifiGuessingTest : public WifiAdversaryTest {
protected:
  // Replaces the runtime with one whose hold_answer hook records each hold's length in
  // milliseconds, then blocks that server thread while hold_blocked is true. start comes last, so
  // the hook is in place before any request.
  void SetUp() override {
    WifiOptions options = test_options();
    options.hold_answer = [this](std::chrono::milliseconds duration) {
      std::unique_lock lock(holds_mutex);
      holds.push_back(duration.count());
      holds_changed.notify_all();
      holds_changed.wait(lock, [this] { return !hold_blocked; });
    };
    runtime = std::make_unique<WifiRuntime>(options);
    start();
  }
  // Holds are released before the base teardown, so no server thread is still blocked in the hook
  // while the server stops.
  void TearDown() override {
    release_holds();
    WifiAdversaryTest::TearDown();
  }
  // The flag changes under the lock so a waiter cannot miss it; notifying after unlocking wakes
  // every held thread.
  void release_holds() {
    {
      std::lock_guard lock(holds_mutex);
      hold_blocked = false;
    }
    holds_changed.notify_all();
  }
  std::size_t hold_count() {
    std::lock_guard lock(holds_mutex);
    return holds.size();
  }

  // holds_mutex guards holds and hold_blocked. holds_changed is signalled when a hold begins and
  // when holds are released.
  std::mutex holds_mutex;
  std::condition_variable holds_changed;
  std::vector<long long> holds;
  bool hold_blocked = false;
};

// A wrong PIN hash plus a password hash; the right attempt below differs only in its PIN.
json wrong_pin(std::string_view identifier) {
  return {{"identifiant", identifier}, {"pin_hash_hex", hash_of('9')}, {"mot_de_passe_hash_hex", hash_of('2')}};
}

TEST_F(WifiGuessingTest, ParallelGuessesForOneAccountAreDecidedOneAtATime) {
  // holds is still empty at the wait below, so these first five failures call no hold; only later
  // failures do.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(call(post("/api/wifi/login", wrong_pin("awa").dump())).status, 401);
  {
    std::lock_guard lock(holds_mutex);
    hold_blocked = true;
  }
  // Four guesses at once, the right one among them, from four connections.
  std::vector<std::future<Answer>> guesses;
  // Three wrong guesses on their own threads. The wait returns once one of them is held, or fails
  // the test after 20 s.
  for (int i = 0; i < 3; ++i)
    guesses.push_back(
        std::async(std::launch::async, [&] { return call(post("/api/wifi/login", wrong_pin("awa").dump())); }));
  {
    std::unique_lock lock(holds_mutex);
    ASSERT_TRUE(holds_changed.wait_for(lock, 20s, [&] { return !holds.empty(); }));
  }
  // The right PIN for the same account, written with spaces and capitals, is sent only after a
  // failure is already held.
  std::future<Answer> right = std::async(std::launch::async, [&] {
    return call(
        post("/api/wifi/login",
             json({{"identifiant", " AWA "}, {"pin_hash_hex", hash_of('1')}, {"mot_de_passe_hash_hex", hash_of('2')}})
                 .dump()));
  });
  // While one failure is held: the others, the right one included, wait;
  // other accounts and the owner's commands do not.
  EXPECT_FALSE(login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}}).empty());
  // Another account's login and the owner's status both answer while the hold is active.
  EXPECT_EQ(runtime->status().at("actif"), true);
  // After 300 ms there is still one hold and no answer to the right guess, so the other attempts
  // for this account are waiting behind the held one.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(hold_count(), 1u);
  EXPECT_NE(right.wait_for(0ms), std::future_status::ready);

  release_holds();
  // Once the holds are released, every wrong guess is refused with the PIN message and the right
  // one signs in.
  for (auto& guess : guesses) {
    const Answer answer = guess.get();
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body, refusal("Code PIN incorrect."));
  }
  EXPECT_EQ(right.get().status, 200);
}

} // namespace
} // namespace kestor::lan::testing
