// Snapshot intake and pull: what a push replaces and what it leaves alone,
// the replay of unpulled changes, the revision, the snapshot route's body and
// the pull result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

// Returns the first item of `list` whose string field `key` equals `value`, or a null json when
// nothing matches. An item without the key counts as an empty string.
json find_by(const json& list, std::string_view key, std::string_view value) {
  for (const json& item : list) {
    if (item.value(std::string(key), std::string()) == value) return item;
  }
  return nullptr;
}

// Adds two helpers to the server fixture. One pushes a snapshot straight into the runtime. The
// other reads the snapshot route as a signed-in user.
class WifiSnapshotTest : public WifiServerTest {
protected:
  // Serialises the snapshot before handing it over. A refused push records a failure and returns a
  // null json, so the test goes on and later comparisons show what differs.
  json push(const json& snapshot) {
    const Result<json> acknowledgement = runtime->push_snapshot(snapshot.dump());
    EXPECT_TRUE(acknowledgement) << acknowledgement.error();
    return acknowledgement ? acknowledgement.value() : json();
  }

  // Returns the parsed body even when the status is not 200, so a later comparison prints the
  // error body.
  json shared_snapshot(const std::string& token) {
    const Answer answer = call(get("/api/wifi/snapshot", token));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.body;
  }
};

// The start snapshot leaves the revision at 2 (see the route test), and each accepted push adds
// one. Even a bare array is accepted and counts as a push.
TEST_F(WifiSnapshotTest, EveryPushRaisesTheRevision) {
  start();
  EXPECT_EQ(push(sample_snapshot()), json({{"ok", true}, {"revision", 3}}));
  EXPECT_EQ(push(sample_snapshot()), json({{"ok", true}, {"revision", 4}}));
  EXPECT_EQ(push(json::array()), json({{"ok", true}, {"revision", 5}}));
  // Truncated JSON is refused.
  const Result<json> invalid = runtime->push_snapshot("{\"tables\":");
  ASSERT_FALSE(invalid);
  // The 64 nested arrays sit inside two objects, so the document goes past the nesting limit that
  // the error message names.
  const Result<json> deep =
      runtime->push_snapshot("{\"structure\":{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}}");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "Snapshot JSON invalide : imbrication de plus de 64 niveaux.");
  EXPECT_EQ(runtime->status().at("revision"), 5) << "a refused push changed the revision";
}

// Each key below has a type the runtime does not take. For example, `tables` and `tombstones` have
// each other's types, and `inconnu` is unknown.
TEST_F(WifiSnapshotTest, MissingOrMistypedKeysLeaveTheirFieldAlone) {
  start();
  const std::string token = login_awa();
  const json before = shared_snapshot(token);
  push({{"app_nom", 3},
        {"app_version", nullptr},
        {"identifiant_paquet", json::array()},
        {"structure", "Ferme"},
        {"comptes", json::object()},
        {"invitations", "aucune"},
        {"tables", json::array()},
        {"tombstones", json::object()},
        {"inconnu", true}});
  json after = shared_snapshot(token);
  // The push still counts as a push even though it changed nothing.
  EXPECT_EQ(after.at("revision"), before.at("revision").get<int>() + 1);
  // Copies the old revision over the new one so the rest of the body can be compared whole.
  after["revision"] = before.at("revision");
  EXPECT_EQ(after, before);
  // A numeric `app_nom` leaves the name from the start snapshot.
  EXPECT_EQ(call(get("/api/wifi/info")).body.at("app_nom"), "KESTOR Plumora");
  // The string `invitations` did not clear the list, so invitation 123456 can still be used to
  // join.
  EXPECT_EQ(call(post("/api/wifi/rejoindre", R"({"code":"123456"})")).status, 200);

  // Table values that are not arrays are not kept; the others are.
  push({{"tables", {{"ventes_avicoles", json::array()}, {"caisse_avicole", {{"id", "x"}}}, {"stocks", 4}}}});
  // A `tables` object replaces the whole map: `bandes_poulailler` and the old `ventes_avicoles`
  // row are gone, and only the array-valued entry is kept.
  EXPECT_EQ(shared_snapshot(token).at("tables"), json({{"ventes_avicoles", json::array()}}));
}

TEST_F(WifiSnapshotTest, SnapshotRouteShowsTheSharedDataAndTheCallersAccount) {
  start();
  const std::string token = login_awa();
  const json snapshot = sample_snapshot();
  // The account shown is the caller's, without its salt or credential hashes. No app name or
  // version appears in this body.
  EXPECT_EQ(shared_snapshot(token), json({{"ok", true},
                                          {"revision", 2},
                                          {"structure", snapshot.at("structure")},
                                          {"compte",
                                           {{"id", "c-awa"},
                                            {"identifiant", "awa"},
                                            {"nom_complet", "Awa Traoré"},
                                            {"role", "operateur"},
                                            {"actif", true},
                                            {"premier_acces", false}}},
                                          {"tables", snapshot.at("tables")},
                                          {"tombstones", snapshot.at("tombstones")}}));

  // A change and a push show at the next request.
  ASSERT_EQ(
      call(post("/api/wifi/mutate", R"({"op_uuid":"6f702d31-0000-4000-8000-000000000001","type":"upsert","table":"t","record":{"id":"x"}})", token))
          .status,
      200);
  // An upsert into a table the snapshot never had creates that table.
  EXPECT_EQ(shared_snapshot(token).at("tables").at("t").at(0).at("id"), "x");
  json changed = snapshot;
  changed["structure"]["nomOrganisme"] = "Nouveau nom";
  changed["tombstones"] = json::array();
  push(changed);
  const json after = shared_snapshot(token);
  EXPECT_EQ(after.at("structure").at("nomOrganisme"), "Nouveau nom");
  EXPECT_EQ(after.at("tombstones"), json::array());
  // Counted from 2: the mutation raised the revision to 3 and the push to 4.
  EXPECT_EQ(after.at("revision"), 4);
}

TEST_F(WifiSnapshotTest, UnpulledChangesAreReplayedOverAPush) {
  start();
  // Moussa's account has no password hash, so the PIN alone signs in.
  const std::string token = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});
  const auto mutate = [&](const json& body) {
    const Answer answer = call(post("/api/wifi/mutate", body.dump(), token));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.body;
  };
  const json added = mutate({{"op_uuid", op_id("op-add")},
                             {"type", "upsert"},
                             {"table", "clients_partenaires"},
                             {"record", {{"id", "cl-1"}, {"nom_complet", "Boutique Kanté"}}}});
  // `base_version` 4 matches `version_enregistrement` of v1 in the sample, so the edit is
  // accepted.
  const json edited = mutate({{"op_uuid", op_id("op-edit")},
                              {"type", "upsert"},
                              {"table", "ventes_avicoles"},
                              {"base_version", 4},
                              {"record", {{"id", "v1"}, {"montant_total", 175000}}}});
  // The sample's `bandes_poulailler` is empty, yet the delete is still answered with 200 and kept
  // for replay.
  mutate({{"op_uuid", op_id("op-del")}, {"type", "delete"}, {"table", "bandes_poulailler"}, {"id", "b-1"}});

  // The owner pushes data taken before pulling: the changes stay visible.
  json owner = sample_snapshot();
  owner["tables"]["bandes_poulailler"] = {{{"id", "b-1"}}, {{"id", "b-2"}}};
  push(owner);
  json tables = shared_snapshot(token).at("tables");
  // The expected rows are the records returned by the mutate answers, not the bodies sent.
  EXPECT_EQ(tables.at("clients_partenaires"), json({added.at("record")}));
  EXPECT_EQ(tables.at("ventes_avicoles"), json({edited.at("record")}));
  // The replayed delete removes b-1 again from the owner's two rows.
  EXPECT_EQ(tables.at("bandes_poulailler"), json({{{"id", "b-2"}}}));

  // Once pulled, the owner's next push is taken as it is.
  EXPECT_EQ(runtime->pull().at("mutations").size(), 3u);
  push(owner);
  tables = shared_snapshot(token).at("tables");
  EXPECT_FALSE(tables.contains("clients_partenaires"));
  EXPECT_EQ(tables.at("ventes_avicoles"), owner.at("tables").at("ventes_avicoles"));
  EXPECT_EQ(tables.at("bandes_poulailler").size(), 2u);
}

TEST_F(WifiSnapshotTest, ServerChangedListsSurviveAPushUntilPulled) {
  // Kofi's account is marked for first access, so this login must also send a new salt and new
  // hashes.
  start();
  // First access changes Kofi's credentials; a join reserves an invitation.
  ASSERT_FALSE(login({{"identifiant", "kofi"},
                      {"pin_hash_hex", hash_of('5')},
                      {"mot_de_passe_hash_hex", hash_of('6')},
                      {"nouveau_sel_hex", "ab"},
                      {"nouveau_pin_hash_hex", hash_of('d')},
                      {"nouveau_mdp_hash_hex", hash_of('e')}})
                   .empty());
  ASSERT_EQ(call(post("/api/wifi/rejoindre", R"({"code":"123456"})")).status, 200);
  const json kofi_new = {
      {"identifiant", "kofi"}, {"pin_hash_hex", hash_of('d')}, {"mot_de_passe_hash_hex", hash_of('e')}};
  const json kofi_old = {
      {"identifiant", "kofi"}, {"pin_hash_hex", hash_of('5')}, {"mot_de_passe_hash_hex", hash_of('6')}};

  push(sample_snapshot()); // the owner's older copy
  EXPECT_EQ(call(post("/api/wifi/login", kofi_new.dump())).status, 200);
  // The older copy's hashes were not restored, so the old credentials are refused.
  EXPECT_EQ(call(post("/api/wifi/login", kofi_old.dump())).status, 401);

  const json pulled = runtime->pull();
  EXPECT_EQ(find_by(pulled.at("comptes_maj"), "id", "c-kofi").at("pin_hash_hex"), hash_of('d'));
  EXPECT_EQ(find_by(pulled.at("invitations_maj"), "code", "123456").at("statut"), "reservee");
  const json again = runtime->pull();
  // Each list is reported once, then null until the server changes it again.
  EXPECT_TRUE(again.at("comptes_maj").is_null());
  EXPECT_TRUE(again.at("invitations_maj").is_null());

  // After the pull, the next push replaces both lists.
  push(sample_snapshot());
  // The pushed list restores Kofi's first-access account, so the old credentials now get a
  // first-access answer rather than a refusal.
  EXPECT_EQ(call(post("/api/wifi/login", kofi_old.dump())).status, 400) << "first access again with the old list";
  {
    // The runtime state is read under its own mutex.
    std::lock_guard lock(runtime->mutex());
    EXPECT_EQ(find_by(runtime->state().invitations, "code", "123456").at("statut"), "active");
  }
}

TEST_F(WifiSnapshotTest, PushRevokesSessionsOfMissingOrInactiveAccounts) {
  start();
  const std::string awa = login_awa();
  const std::string moussa = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});
  const std::string patron = login({{"identifiant", "Patron"}, {"pin_hash_hex", hash_of('0')}});
  json snapshot = sample_snapshot();
  // Index 1 is Awa. A string "true" does not count as active.
  snapshot["comptes"][1]["actif"] = "true"; // only the boolean counts
  // Index 3 is Moussa.
  snapshot["comptes"].erase(3);             // moussa is gone
  push(snapshot);
  // Only the owner's session is left after the push.
  const json sessions = runtime->pull().at("sessions");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].at("token"), patron);
  for (const std::string& token : {awa, moussa}) {
    EXPECT_EQ(call(get("/api/wifi/snapshot", token)).body.at("erreur"), "Session révoquée par le Propriétaire.");
  }
}

TEST_F(WifiSnapshotTest, ActiveSessionViewLeavesOutIdleAndExpiredOnes) {
  start();
  const std::string first = login_awa();
  // The second login happens 200000 ms after the first.
  now = kStartMs + 200000;
  const std::string second = login({{"identifiant", "Patron"}, {"pin_hash_hex", hash_of('0')}});
  // At this moment the first session has been idle 300001 ms and the second 100001 ms.
  now = kStartMs + 300001; // the first is idle too long, the second is not
  json sessions = runtime->status().at("sessions");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].at("token"), second);
  // Listing is not checking: the idle session is left as it was.
  std::lock_guard lock(runtime->mutex());
  EXPECT_EQ(runtime->state().sessions.at(0).at("revoquee"), false);
}

} // namespace
} // namespace kestor::lan::testing
