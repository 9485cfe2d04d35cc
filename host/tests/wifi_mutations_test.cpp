// Collaborators' changes over real sockets: role rules, idempotence, the
// version rule and its 409, stamped fields, tombstones, the queue, the
// applied operation list and the revision.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lan/text.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

// Builds the exact refusal body the server sends. The tests compare raw bytes, so this text must
// match the server's byte for byte, key order included.
std::string refusal(std::string_view message) {
  return json({{"ok", false}, {"erreur", message}}).dump();
}

// Builds an upsert on ventes_avicoles. An empty `op` gives an empty op_uuid string instead of
// op_id(""), which the incomplete-parameters row relies on.
json upsert(std::string_view op, std::string_view id, json extra = json::object()) {
  json body = {{"op_uuid", op.empty() ? std::string() : op_id(op)},
               {"type", "upsert"},
               {"table", "ventes_avicoles"},
               {"record", {{"id", id}, {"numero_bon", "BV-9"}, {"montant_total", 5000}}}};
  // update() replaces whole top-level keys. So {"record", ...} in `extra` swaps out the entire
  // default record, and {"table", 3} makes the table a number.
  body.update(extra);
  return body;
}

// A delete names its target by a top-level id, with no record.
json remove(std::string_view op, std::string_view id) {
  return {{"op_uuid", op_id(op)}, {"type", "delete"}, {"table", "ventes_avicoles"}, {"id", id}};
}

// Signs in three users with different roles: awa (operateur), who may upsert but not delete; binta
// (lecteur), who may only read; and moussa (gestionnaire), who may also delete.
class WifiMutationsTest : public WifiServerTest {
protected:
  // After these sign-ins the tests take the revision to be 2, so the first accepted change answers
  // revision 3.
  void SetUp() override {
    start();
    operateur = login_awa();
    lecteur = login({{"identifiant", "binta"}, {"pin_hash_hex", hash_of('3')}});
    gestionnaire = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});
  }

  Answer mutate(const json& body, const std::string& token) {
    return call(post("/api/wifi/mutate", body.dump(), token));
  }

  // Reads under the runtime's mutex so it cannot race a request thread. It returns a null JSON
  // when the table or id is absent, which lets tests check a delete with is_null().
  json stored(std::string_view table, std::string_view id) {
    std::lock_guard lock(runtime->mutex());
    for (const json& record : runtime->state().tables.value(std::string(table), json::array())) {
      if (record.value("id", "") == id) return record;
    }
    return nullptr;
  }

  std::uint64_t revision() {
    std::lock_guard lock(runtime->mutex());
    return runtime->state().revision;
  }

  std::string operateur, lecteur, gestionnaire;
};

// Pins the order of the checks. The role is checked before any parameter: a reader's empty body
// gets the reader refusal, not "incomplete". An operator's delete is refused by role before its id
// is looked at.
TEST_F(WifiMutationsTest, RoleAndParameterRulesInTheirOrder) {
  struct Row {
    const char* name;
    json body;
    const std::string* token;
    std::string answer;
  };
  const std::string reader =
      json_answer("403 Forbidden", refusal("Rôle Lecteur : accès strictement en lecture seule."));
  const std::string incomplete =
      json_answer("400 Bad Request", refusal("Paramètres de mutation incomplets (table/op_uuid)."));
  // Several malformed inputs share one answer. An empty op_uuid, a missing table and a non-text
  // table all give the incomplete-parameters refusal. An array record counts as missing. A numeric
  // id counts as no id.
  const std::vector<Row> rows = {
      {"reader's upsert", upsert("op-r1", "v1"), &lecteur, reader},
      {"reader's delete: the role comes first", remove("op-r2", "v1"), &lecteur, reader},
      {"reader's empty body", json::object(), &lecteur, reader},
      {"operator's delete", remove("op-o1", "v1"), &operateur,
       json_answer("403 Forbidden",
                   refusal("Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."))},
      {"empty op_uuid with a valid record", upsert("", "v1"), &operateur, incomplete},
      {"no table", {{"op_uuid", op_id("op-x")}, {"type", "upsert"}, {"record", {{"id", "v1"}}}}, &operateur, incomplete},
      {"table that is not text", upsert("op-x", "v1", {{"table", 3}}), &operateur, incomplete},
      {"unknown type", upsert("op-x", "v1", {{"type", "replace"}}), &operateur,
       json_answer("400 Bad Request", refusal("Type de mutation inconnu."))},
      {"no record",
       {{"op_uuid", op_id("op-x")}, {"type", "upsert"}, {"table", "ventes_avicoles"}},
       &operateur,
       json_answer("400 Bad Request", refusal("Enregistrement manquant."))},
      {"record that is an array", upsert("op-x", "v1", {{"record", json::array()}}), &operateur,
       json_answer("400 Bad Request", refusal("Enregistrement manquant."))},
      {"record without id", upsert("op-x", "v1", {{"record", {{"numero_bon", "BV"}}}}), &operateur,
       json_answer("400 Bad Request", refusal("Identifiant d'enregistrement manquant."))},
      {"record with a numeric id", upsert("op-x", "v1", {{"record", {{"id", 7}}}}), &operateur,
       json_answer("400 Bad Request", refusal("Identifiant d'enregistrement manquant."))},
      {"delete without id",
       {{"op_uuid", op_id("op-x")}, {"type", "delete"}, {"table", "ventes_avicoles"}},
       &gestionnaire,
       json_answer("400 Bad Request", refusal("Identifiant à supprimer manquant."))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compares whole responses, status line and headers included, not just the status code.
    EXPECT_EQ(send(post("/api/wifi/mutate", row.body.dump(), *row.token)).bytes, row.answer);
  }
  // Refusals change nothing.
  EXPECT_EQ(revision(), 2u);
  // Besides the revision, no refused request may leave anything in the owner's queue.
  EXPECT_TRUE(runtime->pull().at("mutations").empty());
}

// v1 is stored at version 4. With no base or a negative base there is no check, and the record
// becomes 5. A base of 4 also gives 5. A base below 4 gives 409 unless force is the boolean true.
// A base of 7 gives 7+1 = 8. A new id starts at 1 whatever base it carries.
TEST_F(WifiMutationsTest, VersionRule) {
  struct Row {
    const char* name;
    json extra;    // base_version / force
    bool existing; // v1 is stored at version 4
    int status;
    std::uint64_t version; // stored after a 200
  };
  const std::vector<Row> rows = {
      {"no base: no check", json::object(), true, 200, 5},
      {"same base", {{"base_version", 4}}, true, 200, 5},
      {"older base: conflict", {{"base_version", 2}}, true, 409, 4},
      {"older base with force", {{"base_version", 2}, {"force", true}}, true, 200, 5},
      {"force that is not a boolean", {{"base_version", 2}, {"force", "true"}}, true, 409, 4},
      {"newer base wins", {{"base_version", 7}}, true, 200, 8},
      {"negative base counts as none", {{"base_version", -1}}, true, 200, 5},
      {"new id with a base", {{"base_version", 3}}, false, 200, 1},
  };
  // Numbers each row's op_uuid and new id, so no row is taken for a replay of an earlier one.
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy of the owner's data for each row, once the previous
    // row's change has been pulled (until then it would be replayed).
    runtime->pull();
    // Restores v1 to version 4 before each row, so the rows do not build on one another.
    ASSERT_TRUE(runtime->push_snapshot(sample_snapshot().dump()));
    const std::string id = row.existing ? "v1" : "v-nouveau-" + std::to_string(n);
    const Answer answer = mutate(upsert("op-version-" + std::to_string(n++), id, row.extra), operateur);
    ASSERT_EQ(answer.status, row.status) << answer.body;
    // A conflict returns the stored record as it stands and the current revision. The stored
    // record itself is left untouched.
    if (row.status == 409) {
      EXPECT_EQ(answer.body, json({{"ok", false},
                                   {"conflit", true},
                                   {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                   {"current", sample_snapshot()["tables"]["ventes_avicoles"][0]},
                                   {"revision", revision()}}));
      EXPECT_EQ(stored("ventes_avicoles", "v1"), sample_snapshot()["tables"]["ventes_avicoles"][0]);
    } else {
      EXPECT_EQ(answer.body.at("record").at("version_enregistrement"), row.version);
      EXPECT_EQ(stored("ventes_avicoles", id).at("version_enregistrement"), row.version);
    }
  }
}

TEST_F(WifiMutationsTest, StoredRecordsAreStampedAndQueued) {
  // The server stamps records from the fixture's `now`, so the expected stamp can be computed
  // here.
  now = kStartMs + 1234;
  const std::string stamp = iso_utc(kStartMs + 1234);
  const Answer updated = mutate(upsert("op-a", "v1",
                                       {{"record",
                                         {{"id", "v1"},
                                          {"montant_total", 9000},
                                          {"est_formation", true},
                                          {"version_enregistrement", 99},
                                          {"cree_le", "faux"}}}}),
                                operateur);
  ASSERT_EQ(updated.status, 200);
  // The server rewrites what the client claims. cree_le keeps the stored value instead of "faux".
  // est_formation and est_exemple are forced to false. The version goes from stored 4 to 5 rather
  // than 99. op_uuid and modifie_le are added.
  const json expected_update = {{"id", "v1"},
                                {"montant_total", 9000},
                                {"est_formation", false},
                                {"est_exemple", false},
                                {"version_enregistrement", 5},
                                {"op_uuid", op_id("op-a")},
                                {"cree_le", "2026-12-01T08:00:00.000Z"},
                                {"modifie_le", stamp}};
  EXPECT_EQ(updated.body, json({{"ok", true}, {"record", expected_update}, {"revision", 3}}));
  EXPECT_EQ(stored("ventes_avicoles", "v1"), expected_update);

  // A table the owner never sent is created; a re-created record loses its tombstone.
  const Answer created = mutate(
      {{"op_uuid", op_id("op-b")}, {"type", "upsert"}, {"table", "nouvelle_table"}, {"record", {{"id", "n1"}}}}, gestionnaire);
  EXPECT_EQ(created.body.at("record").at("cree_le"), stamp);
  EXPECT_EQ(created.body.at("revision"), 4);
  // This upsert is revision 5. The tombstone check below shows v-old no longer among the
  // tombstones.
  EXPECT_EQ(mutate(upsert("op-c", "v-old"), gestionnaire).status, 200);

  // A delete of an unknown id still leaves a tombstone and reaches the owner.
  const Answer deleted = mutate(remove("op-d", "v-inconnu"), gestionnaire);
  // A delete answers with no record, only the revision (6). It succeeds even though no v-inconnu
  // was stored.
  EXPECT_EQ(deleted.body, json({{"ok", true}, {"revision", 6}}));
  EXPECT_EQ(mutate(remove("op-e", "v1"), gestionnaire).status, 200);
  EXPECT_TRUE(stored("ventes_avicoles", "v1").is_null());

  {
    // Only the two deletes remain as tombstones. deleted_by is the identifier of the user whose
    // token made the request.
    std::lock_guard lock(runtime->mutex());
    EXPECT_EQ(
        runtime->state().tombstones,
        json({{{"table", "ventes_avicoles"}, {"id", "v-inconnu"}, {"deleted_at", stamp}, {"deleted_by", "moussa"}},
              {{"table", "ventes_avicoles"}, {"id", "v1"}, {"deleted_at", stamp}, {"deleted_by", "moussa"}}}));
  }
  // All five accepted changes are queued in the order they were made. Each is tagged with its
  // author as utilisateur, and upserts carry the stamped record.
  const json queue = runtime->pull().at("mutations");
  ASSERT_EQ(queue.size(), 5u);
  EXPECT_EQ(queue[0], json({{"op_uuid", op_id("op-a")},
                            {"type", "upsert"},
                            {"table", "ventes_avicoles"},
                            {"record", expected_update},
                            {"utilisateur", "awa"}}));
  EXPECT_EQ(queue[3], json({{"op_uuid", op_id("op-d")},
                            {"type", "delete"},
                            {"table", "ventes_avicoles"},
                            {"id", "v-inconnu"},
                            {"utilisateur", "moussa"}}));
  EXPECT_TRUE(runtime->pull().at("mutations").empty()) << "the queue is handed over once";

  // Every applied change was saved with its revision.
  const json saved = json::parse(std::ifstream(*runtime->state_file_path()));
  EXPECT_EQ(saved.at("revision"), 7);
  EXPECT_EQ(saved.at("applied_op_uuids"), json({op_id("op-a"), op_id("op-b"), op_id("op-c"), op_id("op-d"), op_id("op-e")}));
}

// A body with `levels` levels of nesting: the body, its record, then arrays.
json nested_body(std::string_view op, int levels) {
  // Depth counts the body as 1, the record as 2 and the lignes array as 3. Each loop pass wraps
  // one more array. For 64 levels the loop runs 61 times, giving 62 arrays plus the body and
  // record.
  json value = json::array();
  for (int level = 3; level < levels; ++level)
    value = json::array({value});
  return upsert(op, "v-profond", {{"record", {{"id", "v-profond"}, {"lignes", value}}}});
}

TEST_F(WifiMutationsTest, DeeplyNestedBodyIsReadAsEmpty) {
  // 64 levels are accepted. At 65 the body is read as empty, so it fails as incomplete parameters
  // instead of with a parse error.
  EXPECT_EQ(mutate(nested_body("op-64", 64), operateur).status, 200);
  EXPECT_EQ(send(post("/api/wifi/mutate", nested_body("op-65", 65).dump(), operateur)).bytes,
            json_answer("400 Bad Request", refusal("Paramètres de mutation incomplets (table/op_uuid).")));
  // Deep enough to overflow the stack when copied or serialised: refused
  // alike, and the server goes on.
  const std::string deep = R"({"op_uuid":"op-deep","type":"upsert","table":"t","record":{"id":"x","v":)" +
                           std::string(200000, '[') + std::string(200000, ']') + "}}";
  // After the oversized body is refused, the follow-up snapshot request shows the server is still
  // answering.
  EXPECT_EQ(call(post("/api/wifi/mutate", deep, operateur)).status, 400);
  EXPECT_EQ(call(get("/api/wifi/snapshot", operateur)).status, 200);
}

TEST_F(WifiMutationsTest, ReplayedOperationIsIdempotent) {
  const json body = upsert("op-rejeu", "v-rejeu");
  ASSERT_EQ(mutate(body, operateur).status, 200);
  // A replay answers with the revision unchanged at 3 and adds nothing to the queue.
  const std::string replay = json_answer("200 OK", R"({"idempotent":true,"ok":true,"revision":3})");
  EXPECT_EQ(send(post("/api/wifi/mutate", body.dump(), operateur)).bytes, replay);
  // Only the role and parameter checks come before the replay test.
  EXPECT_EQ(send(post("/api/wifi/mutate", json({{"op_uuid", op_id("op-rejeu")}, {"type", "autre"}, {"table", "t"}}).dump(),
                      operateur))
                .bytes,
            replay);
  EXPECT_EQ(runtime->pull().at("mutations").size(), 1u);
}

// Without LOCALAPPDATA: no state file, so a thousand changes are not a
// thousand synchronous disk writes.
class WifiMutationsWithoutStateFileTest : public WifiMutationsTest {
protected:
  void SetUp() override {
    // Must be set before the base SetUp, whose start() decides where state is saved.
    with_state_folder = false;
    WifiMutationsTest::SetUp();
  }
};

// The list keeps the 1000 newest after an upsert. After 1001 upserts, op-0 is dropped, so
// resending op-0 is applied again. That upsert trims op-1, leaving op-2 in front. The delete then
// appends without trimming, giving 1001 entries.
TEST_F(WifiMutationsWithoutStateFileTest, AppliedListKeepsTheNewestThousandAfterUpserts) {
  for (int i = 0; i < 1001; ++i) {
    ASSERT_EQ(mutate(upsert("op-" + std::to_string(i), "v-" + std::to_string(i)), operateur).status, 200) << i;
  }
  {
    std::lock_guard lock(runtime->mutex());
    const auto& applied = runtime->state().applied_op_uuids;
    ASSERT_EQ(applied.size(), 1000u);
    EXPECT_EQ(applied.front(), op_id("op-1"));
    EXPECT_EQ(applied.back(), op_id("op-1000"));
  }
  // The oldest is forgotten; a delete adds without cutting.
  EXPECT_EQ(mutate(upsert("op-0", "v-0"), operateur).body.count("idempotent"), 0u);
  EXPECT_EQ(mutate(remove("op-del", "v-5"), gestionnaire).status, 200);
  std::lock_guard lock(runtime->mutex());
  EXPECT_EQ(runtime->state().applied_op_uuids.size(), 1001u);
  EXPECT_EQ(runtime->state().applied_op_uuids.front(), op_id("op-2"));
  // Nothing at all may appear in the folder when no state folder was given.
  EXPECT_TRUE(std::filesystem::is_empty(local_app_data.path())) << "a state file was written without LOCALAPPDATA";
}

// Each round seeds a fresh record at version 1, then two users send base_version 1 at once.
// Exactly one may win, at version 2. The other must get 409 with the winner's record as current,
// which holds only if the check and the write happen as one step.
TEST_F(WifiMutationsTest, ConcurrentEditorsOfOneVersionGiveOneWinner) {
  // Rounds on fresh records so that the two requests really race.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string id = "v-course-" + std::to_string(round);
    ASSERT_EQ(mutate(upsert("op-base-" + std::to_string(round), id), gestionnaire).status, 200);
    // Each thread writes only its own slot. The joins below come before any read.
    Answer answers[2];
    const std::string* tokens[2] = {&operateur, &gestionnaire};
    std::vector<std::thread> editors;
    for (int e = 0; e < 2; ++e) {
      editors.emplace_back([&, e] {
        answers[e] = mutate(upsert("op-" + std::to_string(round) + "-" + std::to_string(e), id,
                                   {{"base_version", 1}, {"record", {{"id", id}, {"editeur", e}}}}),
                            *tokens[e]);
      });
    }
    for (std::thread& editor : editors)
      editor.join();
    // If the first editor did not get 200, the second is taken as the winner. The asserts that
    // follow then check that the two answers are one 200 and one 409.
    const int winner = answers[0].status == 200 ? 0 : 1;
    const Answer& won = answers[winner];
    const Answer& lost = answers[1 - winner];
    ASSERT_EQ(won.status, 200) << won.body;
    ASSERT_EQ(lost.status, 409) << lost.body;
    EXPECT_EQ(lost.body.at("current"), won.body.at("record"));
    EXPECT_EQ(won.body.at("record").at("version_enregistrement"), 2);
    EXPECT_EQ(stored("ventes_avicoles", id), won.body.at("record"));
  }
}

} // namespace
} // namespace kestor::lan::testing
