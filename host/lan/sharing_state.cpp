/*
 * Keeps the LAN server's copy of what the owner's device shares, together with its sessions, in
 * step with collaborators' changes. intake_snapshot replaces whichever parts a pushed snapshot
 * carries: it replays the unpulled mutation queue over new tables and holds back accounts and
 * invitations changed on the server. take_pull hands that queue and those changed lists to the
 * owner's device and clears their flags. Session records go through active_sessions,
 * prune_sessions and revoke_token. state_file_document and apply_state_file carry sessions,
 * applied operation ids and the revision across restarts, and the revision never goes down.
 */
#include "lan/sharing_state.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "lan/json_fields.h"
#include "lan/text.h"

namespace kestor::lan {

namespace {

// True only when the element's `id` is text equal to `id`; when text_field finds no text id,
// nothing matches.
bool has_id(const json& element, std::string_view id) {
  const auto element_id = text_field(element, "id");
  return element_id && *element_id == id;
}

// The account whose `id` is the given text, or nothing.
const json* account_with_id(const json& comptes, std::string_view id) {
  // A non-array `comptes` holds no account, so every session the caller checks against it gets
  // revoked.
  if (!comptes.is_array()) return nullptr;
  for (const json& account : comptes) {
    if (has_id(account, id)) return &account;
  }
  return nullptr;
}

// A collaborator's change stays visible in the shared tables until the
// owner's device has pulled and applied it, even if the owner pushes a
// snapshot taken before that.
void replay_queue(json& tables, const json& queue) {
  // Mutations are replayed in queue order, so a delete after an upsert of the same id leaves the
  // record out.
  for (const json& mutation : queue) {
    const std::string table = text_or(mutation, "table");
    const std::string type = text_or(mutation, "type");
    // An entry without a table name, or with another type, is skipped instead of stopping the
    // replay.
    if (table.empty() || (type != "upsert" && type != "delete")) continue;
    json& records = tables[table];
    // A table the snapshot lacks is created empty so an upsert can land in it; a table that exists
    // but is not an array is left alone.
    if (records.is_null()) records = json::array();
    if (!records.is_array()) continue;
    if (type == "upsert") {
      const json* record = field(mutation, "record");
      if (!record) continue;
      const std::string id = text_or(*record, "id");
      // Only the first record with the same id is replaced; when there is none, the record is
      // appended at the end.
      const auto it = std::find_if(records.begin(), records.end(), [&](const json& r) { return has_id(r, id); });
      if (it != records.end()) {
        *it = *record;
      } else {
        records.push_back(*record);
      }
    } else {
      const std::string id = text_or(mutation, "id");
      // Every record with that id is removed, so duplicates go together.
      records.erase(std::remove_if(records.begin(), records.end(), [&](const json& r) { return has_id(r, id); }),
                    records.end());
    }
  }
}

// Returns a pointer into `object` so the caller can move the value out instead of copying it; null
// when `object` is not an object or lacks the key.
json* mutable_field(json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void replace_text(std::string& target, const json& snapshot, std::string_view key) {
  // A key that is missing or not text leaves the current value unchanged.
  if (const auto text = text_field(snapshot, key)) target = std::string(*text);
}

} // namespace

std::uint64_t idle_ms(const json& session, std::uint64_t now_ms) {
  // Example: last activity 1000 and now 4000 give 3000; last activity 5000 and now 4000 give 0
  // instead of wrapping around.
  const auto last = unsigned_field(session, "derniere_activite_ms");
  // With no activity, the whole of now_ms counts as idle, which for present-day clock values
  // exceeds both kIdleLimitMs and kDeadSessionKeptMs.
  if (!last) return now_ms;
  return *last > now_ms ? 0 : now_ms - *last;
}

void intake_snapshot(SharingState& state, json snapshot) {
  replace_text(state.app_nom, snapshot, "app_nom");
  replace_text(state.app_version, snapshot, "app_version");
  replace_text(state.identifiant_paquet, snapshot, "identifiant_paquet");

  // Only an object replaces the structure, and that change raises shared_generation so any cached
  // serialised form is rebuilt.
  if (json* structure = mutable_field(snapshot, "structure"); structure && structure->is_object()) {
    state.structure = std::move(*structure);
    ++state.shared_generation;
  }

  // While the server holds credentials a collaborator set at first access and
  // the owner has not pulled yet, the owner's older copy must not undo them.
  if (json* comptes = mutable_field(snapshot, "comptes"); !state.comptes_maj && comptes && comptes->is_array()) {
    state.comptes = std::move(*comptes);
    // Each session whose compte_id names no account, or an account whose actif is not true, is
    // revoked against the new list; no session is un-revoked here.
    for (json& session : state.sessions) {
      if (!session.is_object()) continue;
      const json* account = account_with_id(state.comptes, text_or(session, "compte_id"));
      if (!account || !is_true(*account, "actif")) session["revoquee"] = true;
    }
  }

  if (json* invitations = mutable_field(snapshot, "invitations");
      !state.invitations_maj && invitations && invitations->is_array()) {
    state.invitations = std::move(*invitations);
  }

  if (json* tables = mutable_field(snapshot, "tables"); tables && tables->is_object()) {
    // The tables are moved out of the snapshot, filtered and replayed before they replace
    // state.tables, so the stored tables always include the pending changes.
    json received = std::move(*tables);
    // Every table is an array of records: the owner's device never sends
    // anything else, and a stray value would break the collaborators' client.
    for (auto it = received.begin(); it != received.end();) {
      // erase returns the next position, so the iterator is advanced by hand only when the value
      // is kept.
      it = it->is_array() ? std::next(it) : received.erase(it);
    }
    // The queue is read, not consumed: only take_pull empties it.
    replay_queue(received, state.mutations);
    state.tables = std::move(received);
    ++state.shared_generation;
  }

  if (json* tombstones = mutable_field(snapshot, "tombstones"); tombstones && tombstones->is_array()) {
    state.tombstones = std::move(*tombstones);
    ++state.shared_generation;
  }

  // The revision rises on every intake, even when the snapshot carried none of these keys.
  ++state.revision;
}

json active_sessions(const SharingState& state, std::uint64_t now_ms) {
  json active = json::array();
  for (const json& session : state.sessions) {
    if (!session.is_object() || is_true(session, "revoquee")) continue;
    const auto expires = unsigned_field(session, "expire_le_ms");
    // A session with no expiry, or one expiring at exactly now_ms, is left out.
    if (!expires || *expires <= now_ms) continue;
    // Example: with kIdleLimitMs at 300000, a session last active 300000 ms ago is still listed,
    // and one at 300001 is not.
    if (idle_ms(session, now_ms) > kIdleLimitMs) continue;
    active.push_back(session);
  }
  return active;
}

json status_object(const SharingState& state, bool active, std::uint64_t now_ms) {
  return {
      {"actif", active},
      {"ip", state.ip},
      {"port", state.port},
      {"revision", state.revision},
      {"sessions", active_sessions(state, now_ms)},
      {"url_base", active ? "http://" + state.ip + ":" + std::to_string(state.port) : std::string()},
  };
}

json take_pull(SharingState& state, std::uint64_t now_ms) {
  // The queue is swapped for an empty array, so each mutation is handed out once.
  json queue = std::exchange(state.mutations, json::array());
  json comptes = nullptr;
  // Each list is null unless it changed since the last pull. Reading it clears its flag, which
  // lets intake_snapshot accept the owner's list again.
  if (state.comptes_maj) {
    state.comptes_maj = false;
    comptes = state.comptes;
  }
  json invitations = nullptr;
  if (state.invitations_maj) {
    state.invitations_maj = false;
    invitations = state.invitations;
  }
  return {
      {"comptes_maj", std::move(comptes)},
      {"invitations_maj", std::move(invitations)},
      {"mutations", std::move(queue)},
      {"revision", state.revision},
      {"sessions", active_sessions(state, now_ms)},
  };
}

namespace {

bool usable_session(const json& session, std::uint64_t now_ms) {
  if (!session.is_object() || is_true(session, "revoquee")) return false;
  const auto expires = unsigned_field(session, "expire_le_ms");
  return expires && *expires >= now_ms && idle_ms(session, now_ms) <= kIdleLimitMs;
}

} // namespace

void prune_sessions(SharingState& state, std::uint64_t now_ms) {
  if (!state.sessions.is_array()) return;
  json kept = json::array();
  std::vector<std::pair<std::uint64_t, std::size_t>> dead; // idle time, position in kept
  for (json& session : state.sessions) {
    // Usable sessions are kept however many there are.
    if (usable_session(session, now_ms)) {
      kept.push_back(std::move(session));
      continue;
    }
    const std::uint64_t idle = idle_ms(session, now_ms);
    // An unusable session idle longer than kDeadSessionKeptMs is dropped at once; the others are
    // kept, and their idle time and position are noted for the trim below.
    if (idle > kDeadSessionKeptMs) continue;
    dead.emplace_back(idle, kept.size());
    kept.push_back(std::move(session));
  }
  if (kept.size() > kSessionsKept && !dead.empty()) {
    // Sorted by idle time in descending order, so the least recently active dead sessions are
    // dropped first.
    std::sort(dead.begin(), dead.end(), std::greater<>());
    std::vector<bool> drop(kept.size(), false);
    // Example: with 1003 kept, five of them dead, and kSessionsKept at 1000, the three most idle
    // are dropped; at i = 3, 1003 - 3 no longer exceeds 1000. When dead sessions run out first,
    // the count stays above the limit.
    for (std::size_t i = 0; i < dead.size() && kept.size() - i > kSessionsKept; ++i)
      drop[dead[i].second] = true;
    json trimmed = json::array();
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (!drop[i]) trimmed.push_back(std::move(kept[i]));
    kept = std::move(trimmed);
  }
  state.sessions = std::move(kept);
}

void revoke_token(SharingState& state, std::string_view token) {
  for (json& session : state.sessions) {
    const auto stored = text_field(session, "token");
    // An empty token matches nothing, since constant_time_equal refuses an empty `given`.
    if (stored && constant_time_equal(token, *stored)) session["revoquee"] = true;
  }
}

// Only sessions, applied operation ids and the revision are saved; snapshot contents are not.
json state_file_document(const SharingState& state) {
  return {
      {"applied_op_uuids", state.applied_op_uuids},
      {"revision", state.revision},
      {"sessions", state.sessions},
  };
}

void apply_state_file(SharingState& state, const json& document, std::uint64_t now_ms) {
  if (!document.is_object()) return;
  if (const json* sessions = field(document, "sessions"); sessions && sessions->is_array()) {
    json kept = json::array();
    // No idle test here: the session check applies it at the next request.
    for (const json& session : *sessions) {
      const auto expires = unsigned_field(session, "expire_le_ms");
      // Revoked sessions and those expiring at or before now_ms are not restored.
      if (!is_true(session, "revoquee") && expires && *expires > now_ms) kept.push_back(session);
    }
    state.sessions = std::move(kept);
  }
  if (const json* applied = field(document, "applied_op_uuids"); applied && applied->is_array()) {
    // The list is replaced, and entries that are not strings are skipped.
    state.applied_op_uuids.clear();
    for (const json& op : *applied) {
      if (op.is_string()) state.applied_op_uuids.push_back(op.get<std::string>());
    }
  }
  if (const auto revision = unsigned_field(document, "revision")) {
    // max keeps the revision from going back when the file holds an older one than the state.
    state.revision = std::max(state.revision, *revision);
  }
}

} // namespace kestor::lan
