/*
 * Applies one collaborator's change, an upsert or a delete of one record in a named table, to the
 * shared state. apply_mutation checks the caller's role, the parameters and the op_uuid, and
 * answers an op_uuid already in the applied list as done without changing anything. Otherwise
 * upsert or remove changes the table, replaces the record's tombstones, and bumps
 * shared_generation and revision. Each applied change is appended to the mutations list, and its
 * op_uuid to the applied list, which upsert trims to kAppliedOpsKept.
 */
#include "lan/mutations.h"

#include <algorithm>
#include <optional>
#include <string>

#include "lan/json_fields.h"
#include "lan/text.h"

namespace kestor::lan {

namespace {

bool has_id(const json& element, std::string_view id) {
  const auto element_id = text_field(element, "id");
  return element_id && *element_id == id;
}

// Drops every tombstone of this table and id. After this, remove adds exactly one back, and upsert
// leaves none.
void remove_tombstones(json& tombstones, std::string_view table, std::string_view id) {
  tombstones.erase(std::remove_if(tombstones.begin(), tombstones.end(),
                                  [&](const json& t) {
                                    const auto t_table = text_field(t, "table");
                                    return t_table && *t_table == table && has_id(t, id);
                                  }),
                   tombstones.end());
}

// Capping here keeps a later "+ 1" from passing kLargestVersion. An absent version stays absent.
std::optional<std::uint64_t> clamp_version(std::optional<std::uint64_t> version) {
  if (version && *version > kLargestVersion) return kLargestVersion;
  return version;
}

void remember_applied(SharingState& state, const std::string& op_uuid) {
  state.applied_op_uuids.push_back(op_uuid);
}

// Counts code points by skipping continuation bytes (10xxxxxx): "é", stored as C3 A9, counts as 1.
std::size_t character_count(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Whether every text in the record, at any depth, is within the limit.
bool texts_within(const json& value) {
  // Object keys are measured too, so a long key is refused like a long value. Numbers, booleans
  // and null always pass.
  if (value.is_string()) return character_count(value.get_ref<const std::string&>()) <= kMaxTextCharacters;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      if (character_count(key) > kMaxTextCharacters || !texts_within(member)) return false;
  } else if (value.is_array()) {
    for (const json& member : value)
      if (!texts_within(member)) return false;
  }
  return true;
}

ApiAnswer upsert(SharingState& state, const json& body, const std::string& table, const std::string& op_uuid,
                 const std::string& caller, std::uint64_t now_ms) {
  const json* sent = field(body, "record");
  if (!sent || !sent->is_object()) return refusal(400, "Enregistrement manquant.");
  // A missing or non-string id reads as empty and is refused.
  const std::string id = text_or(*sent, "id");
  if (id.empty()) return refusal(400, "Identifiant d'enregistrement manquant.");
  if (id.size() > kMaxRecordIdBytes) {
    return refusal(400, "Identifiant d'enregistrement trop long (" + std::to_string(kMaxRecordIdBytes) +
                            " caractères au plus).");
  }
  if (!texts_within(*sent)) {
    return refusal(400, "Texte trop long dans la fiche (" + std::to_string(kMaxTextCharacters) +
                            " caractères au plus par champ).");
  }
  // Versions are numbers in the browser: above 2^53 - 1 they lose their
  // units, and one more than the largest 64-bit value would wrap to 0.
  const auto base = clamp_version(unsigned_field(body, "base_version"));
  const bool force = is_true(body, "force");

  const bool table_known = state.tables.contains(table);
  // operator[] creates a missing table, and table_known lets the size refusal below erase it
  // again.
  json& records = state.tables[table];
  if (!records.is_array()) records = json::array();
  const auto stored = std::find_if(records.begin(), records.end(), [&](const json& r) { return has_id(r, id); });

  const std::string now = iso_utc(now_ms);
  std::uint64_t version = 1;
  std::string created = now;
  if (stored != records.end()) {
    // A stored record without a usable version counts as version 1.
    const std::uint64_t current = clamp_version(unsigned_field(*stored, "version_enregistrement")).value_or(1);
    // Only a server copy newer than what the collaborator edited is a
    // conflict; a stale server copy never blocks.
    if (base && !force && *base < current) {
      // The conflict answer carries the stored record, so the phone can show what changed
      // elsewhere. Nothing in the state is modified on this path.
      return {409,
              {{"ok", false},
               {"conflit", true},
               {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
               {"current", *stored},
               {"revision", state.revision}}};
    }
    // The new version is one above the larger of the stored and base versions, capped. Stored 3
    // with base 5 gives 6, and stored 3 with no base gives 4; stored 3 with base 2 was refused
    // above unless force was set.
    version = std::min(std::max(current, base.value_or(0)) + 1, kLargestVersion);
    // A new record, or one whose cree_le is not a string, takes now as its creation time.
    if (const auto stored_created = text_field(*stored, "cree_le")) created = std::string(*stored_created);
  }

  json record = *sent;
  // System fields overwrite whatever the phone sent under the same names.
  record["version_enregistrement"] = version;
  record["op_uuid"] = op_uuid;
  record["cree_le"] = created;
  record["modifie_le"] = now;
  record["est_formation"] = false;
  // Whether a record is an example is the owner's to say: clearing the
  // examples deletes them, so a phone must not be able to mark a real record.
  const json* was_example = stored != records.end() ? field(*stored, "est_exemple") : nullptr;
  record["est_exemple"] = was_example && was_example->is_boolean() ? was_example->get<bool>() : false;
  // Measured as stored, system fields included.
  if (to_text(record).size() > kMaxRecordBytes) {
    if (!table_known) state.tables.erase(table); // a refusal changes nothing
    return refusal(400, "Fiche trop volumineuse (" + std::to_string(kMaxRecordBytes / 1024) + " Kio au plus).");
  }
  if (stored != records.end()) {
    *stored = record;
  } else {
    records.push_back(record);
  }
  remove_tombstones(state.tombstones, table, id);
  ++state.shared_generation;

  // The op_uuid is recorded only on success, so a refused mutation can be retried with the same
  // op_uuid.
  remember_applied(state, op_uuid);
  while (state.applied_op_uuids.size() > kAppliedOpsKept)
    state.applied_op_uuids.pop_front();
  state.mutations.push_back(
      {{"op_uuid", op_uuid}, {"type", "upsert"}, {"table", table}, {"record", record}, {"utilisateur", caller}});
  ++state.revision;
  return {200, {{"ok", true}, {"record", std::move(record)}, {"revision", state.revision}}, true};
}

ApiAnswer remove(SharingState& state, const json& body, const std::string& table, const std::string& op_uuid,
                 const std::string& caller, std::uint64_t now_ms) {
  // Unlike upsert, a delete checks neither a version nor whether the record exists.
  const std::string id = text_or(body, "id");
  if (id.empty()) return refusal(400, "Identifiant à supprimer manquant.");
  if (id.size() > kMaxRecordIdBytes) {
    return refusal(400,
                   "Identifiant à supprimer trop long (" + std::to_string(kMaxRecordIdBytes) + " caractères au plus).");
  }
  // A missing table is not created; a delete of an unknown id still leaves
  // its tombstone and reaches the owner's device.
  if (const auto records = state.tables.find(table); records != state.tables.end() && records->is_array()) {
    records->erase(std::remove_if(records->begin(), records->end(), [&](const json& r) { return has_id(r, id); }),
                   records->end());
  }
  remove_tombstones(state.tombstones, table, id);
  // Removing the old tombstones first means repeated deletes of one id leave a single tombstone,
  // stamped with the latest time and caller.
  state.tombstones.push_back({{"table", table}, {"id", id}, {"deleted_at", iso_utc(now_ms)}, {"deleted_by", caller}});
  ++state.shared_generation;

  // No cut here: the list is trimmed back to its limit by the next upsert.
  remember_applied(state, op_uuid);
  state.mutations.push_back(
      {{"op_uuid", op_uuid}, {"type", "delete"}, {"table", table}, {"id", id}, {"utilisateur", caller}});
  ++state.revision;
  return {200, {{"ok", true}, {"revision", state.revision}}, true};
}

} // namespace

// Checks only the 8-4-4-4-12 layout: hyphens at the four fixed offsets and hex digits of either
// case elsewhere. It does not check the version or variant digits.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

ApiAnswer apply_mutation(SharingState& state, const json& account, const json& body, std::uint64_t now_ms) {
  const std::string type = text_or(body, "type");
  const std::string table = text_or(body, "table");
  const std::string op_uuid = text_or(body, "op_uuid");
  // Missing or non-string fields read as empty, except role, which falls back to "lecteur" and is
  // then refused, and caller, which falls back to "collab".
  const std::string role = text_or(account, "role", "lecteur");
  const std::string caller = text_or(account, "identifiant", "collab");

  if (role == "lecteur") return refusal(403, "Rôle Lecteur : accès strictement en lecture seule.");
  // Operators may upsert but not delete. Roles other than lecteur and operateur pass both checks.
  if (type == "delete" && role == "operateur") {
    return refusal(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  if (table.empty() || op_uuid.empty()) return refusal(400, "Paramètres de mutation incomplets (table/op_uuid).");
  // Kept in the applied list and the state file: only the 36 characters of a
  // UUID, never whatever a phone chooses to send.
  if (!is_uuid(op_uuid)) return refusal(400, "Identifiant d'opération invalide (UUID attendu).");
  if (table.size() > kMaxTableNameBytes) {
    return refusal(400, "Nom de table trop long (" + std::to_string(kMaxTableNameBytes) + " caractères au plus).");
  }
  // This check runs after validation but before the type is examined, so a repeated op_uuid
  // answers 200 even when its type is unknown.
  if (std::find(state.applied_op_uuids.begin(), state.applied_op_uuids.end(), op_uuid) !=
      state.applied_op_uuids.end()) {
    return {200, {{"ok", true}, {"idempotent", true}, {"revision", state.revision}}};
  }
  if (type == "upsert") return upsert(state, body, table, op_uuid, caller, now_ms);
  if (type == "delete") return remove(state, body, table, op_uuid, caller, now_ms);
  // An unknown type is refused only after a fresh, valid op_uuid got this far, and it is never
  // recorded as applied.
  return refusal(400, "Type de mutation inconnu.");
}

} // namespace kestor::lan
