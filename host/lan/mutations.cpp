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

void remove_tombstones(json& tombstones, std::string_view table, std::string_view id) {
  tombstones.erase(std::remove_if(tombstones.begin(), tombstones.end(),
                                  [&](const json& t) {
                                    const auto t_table = text_field(t, "table");
                                    return t_table && *t_table == table && has_id(t, id);
                                  }),
                   tombstones.end());
}

std::optional<std::uint64_t> clamp_version(std::optional<std::uint64_t> version) {
  if (version && *version > kLargestVersion) return kLargestVersion;
  return version;
}

void remember_applied(SharingState& state, const std::string& op_uuid) {
  state.applied_op_uuids.push_back(op_uuid);
}

ApiAnswer upsert(SharingState& state, const json& body, const std::string& table, const std::string& op_uuid,
                 const std::string& caller, std::uint64_t now_ms) {
  const json* sent = field(body, "record");
  if (!sent || !sent->is_object()) return refusal(400, "Enregistrement manquant.");
  const std::string id = text_or(*sent, "id");
  if (id.empty()) return refusal(400, "Identifiant d'enregistrement manquant.");
  // Versions are numbers in the browser: above 2^53 - 1 they lose their
  // units, and one more than the largest 64-bit value would wrap to 0.
  const auto base = clamp_version(unsigned_field(body, "base_version"));
  const bool force = is_true(body, "force");

  json& records = state.tables[table];
  if (!records.is_array()) records = json::array();
  const auto stored = std::find_if(records.begin(), records.end(), [&](const json& r) { return has_id(r, id); });

  const std::string now = iso_utc(now_ms);
  std::uint64_t version = 1;
  std::string created = now;
  if (stored != records.end()) {
    const std::uint64_t current = clamp_version(unsigned_field(*stored, "version_enregistrement")).value_or(1);
    // Only a server copy newer than what the collaborator edited is a
    // conflict; a stale server copy never blocks.
    if (base && !force && *base < current) {
      return {409,
              {{"ok", false},
               {"conflit", true},
               {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
               {"current", *stored},
               {"revision", state.revision}}};
    }
    version = std::min(std::max(current, base.value_or(0)) + 1, kLargestVersion);
    if (const auto stored_created = text_field(*stored, "cree_le")) created = std::string(*stored_created);
  }

  json record = *sent;
  record["version_enregistrement"] = version;
  record["op_uuid"] = op_uuid;
  record["cree_le"] = created;
  record["modifie_le"] = now;
  record["est_formation"] = false;
  if (stored != records.end()) {
    *stored = record;
  } else {
    records.push_back(record);
  }
  remove_tombstones(state.tombstones, table, id);
  ++state.shared_generation;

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
  const std::string id = text_or(body, "id");
  if (id.empty()) return refusal(400, "Identifiant à supprimer manquant.");
  // A missing table is not created; a delete of an unknown id still leaves
  // its tombstone and reaches the owner's device.
  if (const auto records = state.tables.find(table); records != state.tables.end() && records->is_array()) {
    records->erase(std::remove_if(records->begin(), records->end(), [&](const json& r) { return has_id(r, id); }),
                   records->end());
  }
  remove_tombstones(state.tombstones, table, id);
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

ApiAnswer apply_mutation(SharingState& state, const json& account, const json& body, std::uint64_t now_ms) {
  const std::string type = text_or(body, "type");
  const std::string table = text_or(body, "table");
  const std::string op_uuid = text_or(body, "op_uuid");
  const std::string role = text_or(account, "role", "lecteur");
  const std::string caller = text_or(account, "identifiant", "collab");

  if (role == "lecteur") return refusal(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur") {
    return refusal(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  if (table.empty() || op_uuid.empty()) return refusal(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (std::find(state.applied_op_uuids.begin(), state.applied_op_uuids.end(), op_uuid) !=
      state.applied_op_uuids.end()) {
    return {200, {{"ok", true}, {"idempotent", true}, {"revision", state.revision}}};
  }
  if (type == "upsert") return upsert(state, body, table, op_uuid, caller, now_ms);
  if (type == "delete") return remove(state, body, table, op_uuid, caller, now_ms);
  return refusal(400, "Type de mutation inconnu.");
}

} // namespace kestor::lan
