// Collaborators' sign-in and sessions over real sockets: salt lookup, join,
// sign-in with first access and invitations, sign-out, and the session check
// with its refusals and time rules on a settable clock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

// json dump sorts the keys, so "erreur" comes before "ok", as in the server's own compact answers.
std::string refusal(std::string_view message) {
  return json({{"ok", false}, {"erreur", message}}).dump();
}

// Returns the first item whose key holds exactly this text, or null when none does; a following
// at() on null throws and fails the test.
json find_by(const json& list, std::string_view key, std::string_view value) {
  for (const json& item : list) {
    if (item.value(std::string(key), std::string()) == value) return item;
  }
  return nullptr;
}

class WifiSessionsTest : public WifiServerTest {};

TEST_F(WifiSessionsTest, SaltLookup) {
  start();
  struct Row {
    std::string query;
    std::string answer;
  };
  // The identifier matches after decoding ("+" and %20 become spaces), trimming and ignoring case.
  // The first identifiant parameter wins, and a key that only starts with "identifiant" is not
  // one.
  const std::vector<Row> rows = {
      {"identifiant=awa",
       json_answer(
           "200 OK",
           R"({"a_mot_de_passe":true,"ok":true,"premier_acces":false,"sel_hex":"0123456789abcdef0123456789abcdef"})")},
      {"x=1&identifiant=+%20AWA%20&identifiant=binta",
       json_answer(
           "200 OK",
           R"({"a_mot_de_passe":true,"ok":true,"premier_acces":false,"sel_hex":"0123456789abcdef0123456789abcdef"})")},
      {"identifiant=PATRON",
       json_answer(
           "200 OK",
           R"({"a_mot_de_passe":false,"ok":true,"premier_acces":false,"sel_hex":"00112233445566778899aabbccddeeff"})")},
      {"identifiant=kofi",
       json_answer("200 OK", R"({"a_mot_de_passe":true,"ok":true,"premier_acces":true,"sel_hex":"33"})")},
      {"identifiant=ancien", json_answer("403 Forbidden", refusal("Ce compte a été révoqué par le Propriétaire."))},
      {"identifiant=personne",
       json_answer("404 Not Found", refusal("Identifiant collaborateur introuvable sur l'appareil maître."))},
      {"identifiantx=awa",
       json_answer("404 Not Found", refusal("Identifiant collaborateur introuvable sur l'appareil maître."))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    EXPECT_EQ(send(get("/api/wifi/salt?" + row.query)).bytes, row.answer);
  }
}

TEST_F(WifiSessionsTest, JoinWithAnInvitationCode) {
  start();
  const std::string awa =
      R"({"a_mot_de_passe":true,"identifiant":"awa","nom_complet":"Awa Traoré","ok":true,"premier_acces":false,)"
      R"("role":"operateur","sel_hex":"0123456789abcdef0123456789abcdef"})";
  struct Row {
    const char* name;
    std::string body;
    std::string answer;
  };
  // A code is trimmed before lookup, and a code already reserved by an earlier join can be joined
  // again; an empty body gets the same answer as an unknown code.
  const std::vector<Row> rows = {
      {"valid code, spaces trimmed", R"({"code":" 123456 ","device_label":"Tecno"})", json_answer("200 OK", awa)},
      {"reserved code joins again", R"({"code":"123456"})", json_answer("200 OK", awa)},
      {"consumed", R"({"code":"222222"})",
       json_answer("400 Bad Request", refusal("Cette invitation a déjà été utilisée."))},
      {"cancelled", R"({"code":"333333"})", json_answer("400 Bad Request", refusal("Cette invitation a été annulée."))},
      {"expired", R"({"code":"444444"})",
       json_answer("400 Bad Request",
                   refusal("Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire."))},
      {"account gone", R"({"code":"555555"})",
       json_answer("404 Not Found", refusal("Compte collaborateur associé introuvable."))},
      {"account revoked", R"({"code":"666666"})",
       json_answer("403 Forbidden", refusal("Ce compte collaborateur a été révoqué."))},
      {"unknown code", R"({"code":"000000"})",
       json_answer("404 Not Found", refusal("Code d'invitation introuvable sur l'appareil maître."))},
      {"no body", "", json_answer("404 Not Found", refusal("Code d'invitation introuvable sur l'appareil maître."))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(send(post("/api/wifi/rejoindre", row.body)).bytes, row.answer);
  }
  // Without an expiry the invitation never expires; it names its account by
  // identifier only, in another case.
  now = kStartMs + 365ull * 86400000;
  EXPECT_EQ(call(post("/api/wifi/rejoindre", R"({"code":"777777"})")).body.at("identifiant"), "kofi");

  // A pull hands over the invitations changed since the previous pull: 444444 became expiree when
  // it was tried late, and 555555 stays active because its join failed on the account.
  const json pulled = runtime->pull();
  const json& invitations = pulled.at("invitations_maj");
  EXPECT_EQ(find_by(invitations, "code", "123456").at("statut"), "reservee");
  EXPECT_EQ(find_by(invitations, "code", "444444").at("statut"), "expiree");
  EXPECT_EQ(find_by(invitations, "code", "777777").at("statut"), "reservee");
  EXPECT_EQ(find_by(invitations, "code", "555555").at("statut"), "active");
  // A second pull with no new change gives null.
  EXPECT_TRUE(runtime->pull().at("invitations_maj").is_null());
  EXPECT_FALSE(std::filesystem::exists(*runtime->state_file_path())) << "a join must not write the state file";
}

TEST_F(WifiSessionsTest, SignInRefusals) {
  start();
  struct Row {
    const char* name;
    json body;
    std::string answer;
  };
  // Every PIN refusal row expects this one answer: a wrong hash, an empty one, one that is not
  // text, and an upper-case spelling.
  const std::string pin_refused = json_answer("401 Unauthorized", refusal("Code PIN incorrect."));
  // On first access, all three new credentials must be given; the last row omits the new password
  // hash and gets 400.
  const std::vector<Row> rows = {
      {"unknown identifier",
       {{"identifiant", "inconnu"}, {"pin_hash_hex", hash_of('1')}},
       json_answer("401 Unauthorized", refusal("Identifiant introuvable sur l'appareil maître."))},
      {"revoked account",
       {{"identifiant", "ancien"}, {"pin_hash_hex", hash_of('7')}},
       json_answer("403 Forbidden", refusal("Ce compte collaborateur a été révoqué par le Propriétaire."))},
      {"wrong PIN",
       {{"identifiant", "awa"}, {"pin_hash_hex", hash_of('9')}, {"mot_de_passe_hash_hex", hash_of('2')}},
       pin_refused},
      {"PIN hash in upper case",
       {{"identifiant", "Patron"}, {"pin_hash_hex", std::string(62, '0') + "AB"}},
       pin_refused},
      {"empty PIN",
       {{"identifiant", "awa"}, {"pin_hash_hex", ""}, {"mot_de_passe_hash_hex", hash_of('2')}},
       pin_refused},
      {"PIN that is not text", {{"identifiant", "awa"}, {"pin_hash_hex", 1}}, pin_refused},
      {"wrong password",
       {{"identifiant", "awa"}, {"pin_hash_hex", hash_of('1')}, {"mot_de_passe_hash_hex", hash_of('3')}},
       json_answer("401 Unauthorized", refusal("Mot de passe incorrect."))},
      {"missing password",
       {{"identifiant", "awa"}, {"pin_hash_hex", hash_of('1')}},
       json_answer("401 Unauthorized", refusal("Mot de passe incorrect."))},
      {"first access without new credentials",
       {{"identifiant", "kofi"},
        {"pin_hash_hex", hash_of('5')},
        {"mot_de_passe_hash_hex", hash_of('6')},
        {"nouveau_sel_hex", "aa"},
        {"nouveau_pin_hash_hex", hash_of('a')}},
       json_answer("400 Bad Request",
                   refusal("Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) "
                           "et votre nouveau PIN à 6 chiffres."))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(send(post("/api/wifi/login", row.body.dump())).bytes, row.answer);
  }
  // The refusals must leave no trace: no account change and no session.
  const json pulled = runtime->pull();
  EXPECT_TRUE(pulled.at("comptes_maj").is_null()) << "a refused first access changed the account";
  EXPECT_TRUE(pulled.at("sessions").empty());
}

TEST_F(WifiSessionsTest, SignInMatchesIdentifiersAndMakesASession) {
  start();
  // "  AWA " matches the account awa after trimming and ignoring case.
  const Answer answer = call(post("/api/wifi/login", json({{"identifiant", "  AWA "},
                                                           {"pin_hash_hex", hash_of('1')},
                                                           {"mot_de_passe_hash_hex", hash_of('2')},
                                                           {"device_label", "Téléphone d'Awa"}})
                                                         .dump()));
  ASSERT_EQ(answer.status, 200) << answer.body;
  const std::string token = answer.body.at("token");
  // The account sent back holds no salt or hashes; revision 2 is the revision after start.
  EXPECT_EQ(answer.body, json({{"ok", true},
                               {"token", token},
                               {"compte",
                                {{"id", "c-awa"},
                                 {"identifiant", "awa"},
                                 {"nom_complet", "Awa Traoré"},
                                 {"role", "operateur"},
                                 {"actif", true},
                                 {"premier_acces", false}}},
                               {"structure", sample_snapshot().at("structure")},
                               {"revision", 2}}));

  // An account stored with capitals matches as well; without a password hash
  // the PIN alone signs in.
  EXPECT_FALSE(login({{"identifiant", "patron"}, {"pin_hash_hex", hash_of('0')}}).empty());

  const json sessions = runtime->status().at("sessions");
  ASSERT_EQ(sessions.size(), 2u);
  // The session expires 86400000 ms (24 hours) after creation; created and last activity both
  // equal the clock at sign-in.
  EXPECT_EQ(sessions[0], json({{"token", token},
                               {"compte_id", "c-awa"},
                               {"identifiant", "awa"},
                               {"nom_complet", "Awa Traoré"},
                               {"role", "operateur"},
                               {"device_label", "Téléphone d'Awa"},
                               {"cree_le_ms", kStartMs},
                               {"derniere_activite_ms", kStartMs},
                               {"expire_le_ms", kStartMs + 86400000},
                               {"revoquee", false}}));
  // Without a device label the session gets this default.
  EXPECT_EQ(sessions[1].at("device_label"), "Appareil collaborateur");
  EXPECT_EQ(sessions[1].at("role"), "proprietaire");

  // Sign-in saves the state file with the new sessions.
  const json saved = json::parse(std::ifstream(*runtime->state_file_path()));
  // Sign-in writes exactly the sessions that status reports.
  EXPECT_EQ(saved.at("sessions"), sessions);
}

TEST_F(WifiSessionsTest, DeviceLabelIsCutAtEightyCharacters) {
  start();
  std::string accented;
  // 80 "é" are 160 bytes, so the cut counts characters, not bytes.
  for (int i = 0; i < 80; ++i)
    accented += "é";
  struct Row {
    const char* name;
    json label;
    std::string stored;
  };
  const std::vector<Row> rows = {
      {"100 characters", std::string(100, 'x'), std::string(80, 'x')},
      {"80 accented characters", accented, accented},
      {"81 accented characters", accented + "è", accented},
      {"empty text stays empty", "", ""},
      {"not a text", 42, "Appareil collaborateur"},
  };
  // Each row adds a new session; back() is the newest one.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    login({{"identifiant", "Patron"}, {"pin_hash_hex", hash_of('0')}, {"device_label", row.label}});
    EXPECT_EQ(runtime->status().at("sessions").back().at("device_label"), row.stored);
  }
}

TEST_F(WifiSessionsTest, FirstAccessStoresTheNewCredentialsOnce) {
  start();
  const json first = {{"identifiant", "kofi"},
                      {"pin_hash_hex", hash_of('5')},
                      {"mot_de_passe_hash_hex", hash_of('6')},
                      {"nouveau_sel_hex", "abcdef"},
                      {"nouveau_pin_hash_hex", hash_of('b')},
                      {"nouveau_mdp_hash_hex", hash_of('c')},
                      // Another collaborator's invitation is consumed as well.
                      {"code_invite", " 123456 "}};
  // A successful first access clears premier_acces, and the answer leaves out the new secrets.
  const Answer answer = call(post("/api/wifi/login", first.dump()));
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body.at("compte").at("premier_acces"), false);
  EXPECT_FALSE(answer.body.at("compte").contains("sel_hex"));
  EXPECT_FALSE(answer.body.at("compte").contains("pin_hash_hex"));
  EXPECT_FALSE(answer.body.at("compte").contains("mot_de_passe_hash_hex"));

  // The old credentials no longer sign in, the new ones do.
  EXPECT_EQ(
      call(post("/api/wifi/login",
                json({{"identifiant", "kofi"}, {"pin_hash_hex", hash_of('5')}, {"mot_de_passe_hash_hex", hash_of('6')}})
                    .dump()))
          .status,
      401);
  EXPECT_FALSE(login({{"identifiant", "kofi"}, {"pin_hash_hex", hash_of('b')}, {"mot_de_passe_hash_hex", hash_of('c')}})
                   .empty());

  // The account change carries the new salt and hashes; the invitation given in code_invite is
  // consommee.
  const json pulled = runtime->pull();
  const json kofi = find_by(pulled.at("comptes_maj"), "id", "c-kofi");
  EXPECT_EQ(kofi.at("sel_hex"), "abcdef");
  EXPECT_EQ(kofi.at("pin_hash_hex"), hash_of('b'));
  EXPECT_EQ(kofi.at("mot_de_passe_hash_hex"), hash_of('c'));
  EXPECT_EQ(kofi.at("premier_acces"), false);
  EXPECT_EQ(find_by(pulled.at("invitations_maj"), "code", "123456").at("statut"), "consommee");
  // Both change lists are drained by the first pull.
  const json again = runtime->pull();
  EXPECT_TRUE(again.at("comptes_maj").is_null());
  EXPECT_TRUE(again.at("invitations_maj").is_null());
}

TEST_F(WifiSessionsTest, SessionCheckRefusals) {
  start();
  const std::string token = login_awa();
  // Calls the snapshot route with a given token; the status tells whether the session check
  // passed.
  const auto snapshot_status = [&](std::string_view t) { return call(get("/api/wifi/snapshot", t)); };

  // Exactly five minutes of inactivity is still accepted, and refreshes it.
  now = kStartMs + 300000;
  EXPECT_EQ(snapshot_status(token).status, 200);
  now = kStartMs + 600000;
  EXPECT_EQ(snapshot_status(token).status, 200);
  // One millisecond more is refused and revokes the session.
  now = kStartMs + 900001;
  EXPECT_EQ(send(get("/api/wifi/snapshot", token)).bytes,
            json_answer("401 Unauthorized", refusal("Session expirée après 5 minutes d'inactivité.")));
  now = kStartMs + 900002;
  EXPECT_EQ(send(get("/api/wifi/snapshot", token)).bytes,
            json_answer("401 Unauthorized", refusal("Session révoquée par le Propriétaire.")));

  struct Row {
    const char* name;
    std::string token;
    std::string message;
  };
  // The token is compared as exact text, so an upper-case copy is an unknown session.
  const std::vector<Row> rows = {
      {"no token", "", "Jeton de session manquant."},
      {"unknown token", std::string(64, 'f'), "Session inconnue ou expirée."},
      {"token in upper case",
       [&] {
         std::string upper = token;
         for (char& c : upper)
           c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }(),
       "Session inconnue ou expirée."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(send(get("/api/wifi/snapshot", row.token)).bytes, json_answer("401 Unauthorized", refusal(row.message)));
  }
}

TEST_F(WifiSessionsTest, SessionLifetimeIsTwentyFourHours) {
  start();
  const std::string token = login_awa();
  // Kept alive every four minutes up to exactly its end, which is accepted.
  for (std::uint64_t t = kStartMs; t < kStartMs + 86400000; t += 240000) {
    now = t;
    ASSERT_EQ(call(get("/api/wifi/snapshot", token)).status, 200) << t - kStartMs;
  }
  // At exactly +86400000, 240000 ms after the last pass, the session is still within its 24 hours
  // and still accepted.
  now = kStartMs + 86400000;
  EXPECT_EQ(call(get("/api/wifi/snapshot", token)).status, 200);
  now = kStartMs + 86400001;
  EXPECT_EQ(send(get("/api/wifi/snapshot", token)).bytes,
            json_answer("401 Unauthorized", refusal("Session expirée (durée maximale de 24 heures atteinte).")));
  // A session past its 24 hours is removed, while an idle one is kept and marked revoked.
  EXPECT_TRUE(runtime->status().at("sessions").empty());
}

TEST_F(WifiSessionsTest, AccountChangesReachTheSessionCheck) {
  start();
  const std::string awa = login_awa();
  const std::string moussa = login({{"identifiant", "moussa"}, {"pin_hash_hex", hash_of('4')}});

  // The owner revokes Awa and pushes: the intake revokes her session at once.
  json snapshot = sample_snapshot();
  // The account at index 1 is the one behind Awa's session, as the refusal below shows.
  snapshot["comptes"][1]["actif"] = false;
  ASSERT_TRUE(runtime->push_snapshot(snapshot.dump()));
  EXPECT_EQ(send(get("/api/wifi/snapshot", awa)).bytes,
            json_answer("401 Unauthorized", refusal("Session révoquée par le Propriétaire.")));

  // An account missing from the list refuses without revoking; an inactive
  // one found by the check revokes.
  {
    std::lock_guard lock(runtime->mutex());
    runtime->state().comptes.erase(3); // moussa
  }
  EXPECT_EQ(send(get("/api/wifi/snapshot", moussa)).bytes,
            json_answer("401 Unauthorized", refusal("Compte collaborateur introuvable.")));
  {
    std::lock_guard lock(runtime->mutex());
    // actif holds the text "oui" rather than true, which the check treats as inactive: the first
    // request refuses and revokes, the second finds the session revoked.
    runtime->state().comptes.push_back({{"id", "c-moussa"}, {"identifiant", "moussa"}, {"actif", "oui"}});
  }
  EXPECT_EQ(send(get("/api/wifi/snapshot", moussa)).bytes,
            json_answer("401 Unauthorized", refusal("Ce compte a été révoqué par le Propriétaire.")));
  EXPECT_EQ(send(get("/api/wifi/snapshot", moussa)).bytes,
            json_answer("401 Unauthorized", refusal("Session révoquée par le Propriétaire.")));
}

TEST_F(WifiSessionsTest, SignOutRevokesAndAlwaysAnswersOk) {
  start();
  const std::string token = login_awa();
  const std::string ok = json_answer("200 OK", R"({"ok":true})");
  // An unknown token and a missing token both get ok, and Awa's session is left alone.
  EXPECT_EQ(send(post("/api/wifi/logout", "", std::string(64, 'e'))).bytes, ok);
  EXPECT_EQ(send(post("/api/wifi/logout", "")).bytes, ok);
  EXPECT_EQ(call(get("/api/wifi/snapshot", token)).status, 200);

  // With the file removed, the next sign-out must write it again, with the session marked
  // revoquee.
  std::filesystem::remove(*runtime->state_file_path());
  EXPECT_EQ(send(post("/api/wifi/logout", "", token)).bytes, ok);
  EXPECT_EQ(call(get("/api/wifi/snapshot", token)).body.at("erreur"), "Session révoquée par le Propriétaire.");
  const json saved = json::parse(std::ifstream(*runtime->state_file_path()));
  EXPECT_EQ(saved.at("sessions").at(0).at("revoquee"), true);
}

} // namespace
} // namespace kestor::lan::testing
