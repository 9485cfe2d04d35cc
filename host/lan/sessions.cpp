/*
 * Handles collaborators' access on the host. join reserves an invitation found by its code, and
 * salt_lookup returns an account's salt and flags. sign_in checks the PIN and password hashes,
 * stores new credentials on first access, consumes the invitation and opens a session with a new
 * token. check_session validates the bearer token on each protected request. Accounts, invitations
 * and sessions are JSON arrays in SharingState, changed in place; comptes_maj, invitations_maj and
 * save_state tell the caller what must be persisted.
 */
#include "lan/sessions.h"

#include <array>
#include <atomic>
#include <cstdio>

#include "lan/http.h"
#include "lan/json_fields.h"
#include "lan/siphash.h"
#include "lan/text.h"
#include "platform/random.h"
#include "platform/text.h"

namespace kestor::lan {

namespace {

constexpr std::string_view kFirstAccessMessage =
    "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau PIN à "
    "6 chiffres.";

// Shared by all threads. fetch_add gives each token group a distinct counter value within the
// process.
std::atomic<std::uint64_t> g_token_counter{0};

// Each thread draws its own key once and then advances it, so threads never share or contend on a
// key.
struct ThreadTokenKey {
  bool drawn = false;
  SipKey key;
};
thread_local ThreadTokenKey t_token_key;

// The key for the next group made on this thread: drawn from the system once,
// then its first half raised by one, so that no two groups share a key.
Result<SipKey> next_group_key() {
  // If the random source fails, drawn stays false and the next call tries again. Bytes 0 to 7 form
  // k0 and bytes 8 to 15 form k1, least significant first.
  if (!t_token_key.drawn) {
    std::array<std::uint8_t, 16> bytes{};
    if (const Status drawn = platform::fill_random(bytes); !drawn) return Error{drawn.error()};
    for (int i = 0; i < 8; ++i) {
      t_token_key.key.k0 |= std::uint64_t{bytes[i]} << (8 * i);
      t_token_key.key.k1 |= std::uint64_t{bytes[8 + i]} << (8 * i);
    }
    t_token_key.drawn = true;
  } else {
    ++t_token_key.key.k0;
  }
  return t_token_key.key;
}

// Little-endian, so the message bytes are the same on every platform. For example, 0x0102 appends
// 02 01 followed by six zero bytes.
void append_le(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The code match is exact and case-sensitive, and the first invitation with that code is returned.
json* find_invitation_by_code(json& invitations, std::string_view code) {
  if (!invitations.is_array()) return nullptr;
  for (json& invitation : invitations) {
    const auto stored = text_field(invitation, "code");
    if (stored && *stored == code) return &invitation;
  }
  return nullptr;
}

// The account an invitation names: by `id`, or by identifier in lower case.
json* invited_account(json& comptes, const json& invitation) {
  if (!comptes.is_array()) return nullptr;
  const auto wanted_id = text_field(invitation, "collaborateur_id");
  const auto wanted_identifier = text_field(invitation, "identifiant");
  const std::string wanted_key = wanted_identifier ? platform::unicode_lower(*wanted_identifier) : std::string();
  // Accounts are visited in order and the first that matches either by id or by identifier wins.
  // An earlier account matching by identifier is therefore taken before a later one matching by
  // id.
  for (json& account : comptes) {
    const auto id = text_field(account, "id");
    if (wanted_id && id && *id == *wanted_id) return &account;
    const auto identifier = text_field(account, "identifiant");
    if (wanted_identifier && identifier && platform::unicode_lower(*identifier) == wanted_key) return &account;
  }
  return nullptr;
}

// A key of the salt query, decoded like the path; empty when absent.
std::string query_value(std::string_view query, std::string_view name) {
  // Keys are compared undecoded and the first pair with the wanted key wins. A key without "="
  // reads as empty. For example, "a=1&identifiant=jean" gives "jean".
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string() : decode_component(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) return {};
    query.remove_prefix(amp + 1);
  }
}

std::string body_text(const json& body, std::string_view key) {
  return text_or(body, key);
}

// Revokes the account's oldest open sessions beyond kSessionsPerAccount
// (the list is in sign-in order).
void end_oldest_sessions(json& sessions, const std::string& account_id) {
  // Works in two passes: count the account's open sessions, then revoke from the front, oldest
  // first, until kSessionsPerAccount remain. With 10 open, the first two are revoked; with 8 or
  // fewer, none are.
  std::size_t open = 0;
  for (const json& session : sessions)
    if (text_or(session, "compte_id") == account_id && !is_true(session, "revoquee")) ++open;
  for (json& session : sessions) {
    if (open <= kSessionsPerAccount) break;
    if (text_or(session, "compte_id") == account_id && !is_true(session, "revoquee")) {
      session["revoquee"] = true;
      --open;
    }
  }
}

} // namespace

// save_state is false, so a refusal never asks for a save by itself.
ApiAnswer refusal(int status, std::string_view message) {
  return {status, {{"ok", false}, {"erreur", message}}, false};
}

Result<std::string> make_session_token(std::uint64_t now_ms) {
  std::string token;
  token.reserve(16 * kTokenGroups);
  // Each group hashes 24 bytes: the time, the counter plus one (fetch_add returns the old value)
  // and the group index. "%016llx" pads each group to 16 hex digits, and the 17-byte buffer leaves
  // room for the terminator. A random-source failure in any group aborts the whole token.
  for (int group = 0; group < kTokenGroups; ++group) {
    const Result<SipKey> key = next_group_key();
    if (!key) return Error{key.error()};
    std::string message;
    append_le(message, now_ms);
    append_le(message, g_token_counter.fetch_add(1) + 1);
    append_le(message, static_cast<std::uint64_t>(group));
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(siphash13(key.value(), message)));
    token += hex.data();
  }
  return token;
}

// Takes the account by value, so the stored record keeps its salt and hashes. A non-object is
// returned unchanged.
json public_account(json account) {
  if (account.is_object()) {
    account.erase("sel_hex");
    account.erase("pin_hash_hex");
    account.erase("mot_de_passe_hash_hex");
  }
  return account;
}

std::optional<std::size_t> find_account(const json& comptes, std::string_view identifier) {
  if (!comptes.is_array()) return std::nullopt;
  // Only the wanted identifier goes through identifier_key, while stored identifiers are
  // lower-cased. The first match wins, so duplicate identifiers resolve to the earlier account.
  const std::string wanted = identifier_key(identifier);
  for (std::size_t i = 0; i < comptes.size(); ++i) {
    const auto stored = text_field(comptes[i], "identifiant");
    if (stored && platform::unicode_lower(*stored) == wanted) return i;
  }
  return std::nullopt;
}

// A missing identifiant key reads as empty and is looked up like any other value. The answer
// reveals whether a password is set and whether first access is pending, but never the hashes.
// Nothing is changed, so no save is requested.
ApiAnswer salt_lookup(const SharingState& state, std::string_view query) {
  const auto found = find_account(state.comptes, query_value(query, "identifiant"));
  if (!found) return refusal(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  const json* account = &state.comptes[*found];
  if (!is_true(*account, "actif")) return refusal(403, "Ce compte a été révoqué par le Propriétaire.");
  return {200,
          {{"ok", true},
           {"sel_hex", text_or(*account, "sel_hex")},
           {"a_mot_de_passe", !text_or(*account, "mot_de_passe_hash_hex").empty()},
           {"premier_acces", is_true(*account, "premier_acces")}}};
}

// The code is trimmed, consumed and cancelled invitations are refused, and then expiry is checked.
// On success the invitation becomes "reservee", and a later sign-in that passes this code as
// code_invite turns it into "consommee".
ApiAnswer join(SharingState& state, const json& body, std::uint64_t now_ms) {
  const std::string code(trim(body_text(body, "code")));
  json* invitation = find_invitation_by_code(state.invitations, code);
  if (!invitation) return refusal(404, "Code d'invitation introuvable sur l'appareil maître.");
  const std::string status = text_or(*invitation, "statut");
  if (status == "consommee") return refusal(400, "Cette invitation a déjà été utilisée.");
  if (status == "annulee") return refusal(400, "Cette invitation a été annulée.");
  // An invitation without an expiry never expires here.
  const std::uint64_t expires = unsigned_field(*invitation, "expire_le_ms").value_or(0);
  // An expiry equal to now_ms is still valid. Only a strictly earlier time marks the invitation
  // "expiree" and sets invitations_maj.
  if (expires != 0 && expires < now_ms) {
    (*invitation)["statut"] = "expiree";
    state.invitations_maj = true;
    return refusal(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const json* account = invited_account(state.comptes, *invitation);
  if (!account) return refusal(404, "Compte collaborateur associé introuvable.");
  if (!is_true(*account, "actif")) return refusal(403, "Ce compte collaborateur a été révoqué.");
  (*invitation)["statut"] = "reservee";
  state.invitations_maj = true;
  return {200,
          {{"ok", true},
           {"identifiant", text_or(*account, "identifiant")},
           {"nom_complet", text_or(*account, "nom_complet")},
           {"role", text_or(*account, "role", "operateur")},
           {"premier_acces", is_true(*account, "premier_acces")},
           {"a_mot_de_passe", !text_or(*account, "mot_de_passe_hash_hex").empty()},
           {"sel_hex", text_or(*account, "sel_hex")}}};
}

ApiAnswer sign_in(SharingState& state, const json& body, std::uint64_t now_ms) {
  const auto found = find_account(state.comptes, body_text(body, "identifiant"));
  if (!found) return refusal(401, "Identifiant introuvable sur l'appareil maître.");
  json* account = &state.comptes[*found];
  if (!is_true(*account, "actif")) return refusal(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  // Hashes are compared as text: the browser sends lower-case hexadecimal.
  if (!constant_time_equal(body_text(body, "pin_hash_hex"), text_or(*account, "pin_hash_hex"))) {
    return refusal(401, "Code PIN incorrect.");
  }
  // The password is checked only when the account has one stored. An account with only a PIN signs
  // in with the PIN alone.
  if (const std::string password = text_or(*account, "mot_de_passe_hash_hex"); !password.empty()) {
    if (!constant_time_equal(body_text(body, "mot_de_passe_hash_hex"), password)) {
      return refusal(401, "Mot de passe incorrect.");
    }
  }

  // All three new values are required together. Once stored, first access is cleared and
  // comptes_maj is set, so the next sign-in is checked against the new hashes.
  if (is_true(*account, "premier_acces")) {
    const std::string salt = body_text(body, "nouveau_sel_hex");
    const std::string pin = body_text(body, "nouveau_pin_hash_hex");
    const std::string password = body_text(body, "nouveau_mdp_hash_hex");
    if (salt.empty() || pin.empty() || password.empty()) return refusal(400, kFirstAccessMessage);
    (*account)["sel_hex"] = salt;
    (*account)["pin_hash_hex"] = pin;
    (*account)["mot_de_passe_hash_hex"] = password;
    (*account)["premier_acces"] = false;
    state.comptes_maj = true;
  }

  // Every invitation carrying this code is marked consumed, not only the first one found.
  if (const std::string code(trim(body_text(body, "code_invite"))); !code.empty()) {
    bool consumed = false;
    for (json& invitation : state.invitations) {
      const auto stored = text_field(invitation, "code");
      if (stored && *stored == code) {
        invitation["statut"] = "consommee";
        consumed = true;
      }
    }
    if (consumed) state.invitations_maj = true;
  }

  const Result<std::string> token = make_session_token(now_ms);
  // The token is made before any session is pruned or added, so a random-source failure leaves the
  // session list untouched.
  if (!token) return refusal(500, "Source aléatoire du système indisponible : " + token.error());
  const json* label = field(body, "device_label");
  prune_sessions(state, now_ms);
  state.sessions.push_back({
      {"token", token.value()},
      {"compte_id", text_or(*account, "id")},
      {"identifiant", text_or(*account, "identifiant")},
      {"nom_complet", text_or(*account, "nom_complet")},
      {"role", text_or(*account, "role", "operateur")},
      {"device_label", label && label->is_string()
                           ? first_characters(label->get_ref<const std::string&>(), kDeviceLabelCharacters)
                           : std::string(kDefaultDeviceLabel)},
      {"cree_le_ms", now_ms},
      {"derniere_activite_ms", now_ms},
      {"expire_le_ms", now_ms + kSessionLifetimeMs},
      {"revoquee", false},
  });
  // Runs after the push, so the new session, being last in the list, counts toward the limit but
  // is never the one revoked.
  end_oldest_sessions(state.sessions, text_or(*account, "id"));
  return {200,
          {{"ok", true},
           {"token", token.value()},
           {"compte", public_account(*account)},
           {"structure", state.structure},
           {"revision", state.revision}},
          true};
}

// A missing bearer is passed on as an empty token. The answer is 200 with a save, whatever
// revoke_token found.
ApiAnswer sign_out(SharingState& state, const std::optional<std::string>& bearer) {
  revoke_token(state, bearer.value_or(""));
  return {200, {{"ok", true}}, true};
}

// The token is compared in constant time with each stored token, and the first match is used.
// Revocation, lifetime, idle time and the account's active flag are checked in that order. A
// failed lifetime, idle or active check marks the session revoked before refusing.
Result<json> check_session(SharingState& state, const std::optional<std::string>& bearer, std::uint64_t now_ms) {
  const std::string token = bearer.value_or("");
  if (token.empty()) return Error{"Jeton de session manquant."};
  json* session = nullptr;
  for (json& candidate : state.sessions) {
    const auto stored = text_field(candidate, "token");
    if (stored && constant_time_equal(token, *stored)) {
      session = &candidate;
      break;
    }
  }
  if (!session) return Error{"Session inconnue ou expirée."};
  if (is_true(*session, "revoquee")) return Error{"Session révoquée par le Propriétaire."};
  // A session whose end is exactly now is still accepted.
  if (unsigned_field(*session, "expire_le_ms").value_or(0) < now_ms) {
    (*session)["revoquee"] = true;
    return Error{"Session expirée (durée maximale de 24 heures atteinte)."};
  }
  if (idle_ms(*session, now_ms) > kIdleLimitMs) {
    (*session)["revoquee"] = true;
    return Error{"Session expirée après 5 minutes d'inactivité."};
  }
  const json* account = nullptr;
  const std::string compte_id = text_or(*session, "compte_id");
  for (const json& candidate : state.comptes) {
    const auto id = text_field(candidate, "id");
    if (id && *id == compte_id) {
      account = &candidate;
      break;
    }
  }
  if (!account) return Error{"Compte collaborateur introuvable."};
  if (!is_true(*account, "actif")) {
    (*session)["revoquee"] = true;
    return Error{"Ce compte a été révoqué par le Propriétaire."};
  }
  (*session)["derniere_activite_ms"] = now_ms;
  return *account;
}

} // namespace kestor::lan
