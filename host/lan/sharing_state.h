#pragma once
// The sharing state of the LAN server: what the owner's device pushed, the
// sessions, the pending mutation queue and the applied operation list. Every
// function here is called with the state's lock held.
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "config.h"

namespace kestor::lan {

using nlohmann::json;

inline constexpr std::uint64_t kIdleLimitMs = 300000;         // 5 minutes without a session check
inline constexpr std::uint64_t kSessionLifetimeMs = 86400000; // 24 hours after sign-in
inline constexpr std::size_t kAppliedOpsKept = 1000;
// Sessions that can no longer be used (revoked, past their 24 hours or idle
// too long) are kept this long after their last activity, so that their
// client still learns why it was signed out, then forgotten.
inline constexpr std::uint64_t kDeadSessionKeptMs = 2 * 86400000ULL;
// Beyond this many records, dead sessions go sooner, least recently used first.
inline constexpr std::size_t kSessionsKept = 1000;

struct SharingState {
  std::string app_nom{"KESTOR"};
  std::string app_version{"1.2.0"};
  std::string identifiant_paquet{"com.kestor.app"};
  json comptes = json::array();
  json invitations = json::array();
  json tombstones = json::array();
  json sessions = json::array();            // revoked and expired ones included
  json mutations = json::array();           // applied, not yet pulled
  std::deque<std::string> applied_op_uuids; // oldest first
  std::string ip{config::kLanInitialAddress};
  json structure = json::object();
  json tables = json::object(); // table name -> array of records
  std::uint64_t revision = 1;
  std::uint16_t port = config::kLanDefaultPort;
  bool comptes_maj = false;
  bool invitations_maj = false;

  // Raised whenever `structure`, `tables` or `tombstones` change, so that
  // their serialised form can be kept between snapshot requests.
  std::uint64_t shared_generation = 0;
};

// Replaces what the snapshot carries; see the intake rules in the .cpp.
void intake_snapshot(SharingState& state, json snapshot);

// Sessions neither revoked, nor past their 24 hours, nor idle too long.
json active_sessions(const SharingState& state, std::uint64_t now_ms);

// {actif, ip, port, revision, sessions, url_base}
json status_object(const SharingState& state, bool active, std::uint64_t now_ms);

// Takes the queue and the changed lists:
// {comptes_maj, invitations_maj, mutations, revision, sessions}.
json take_pull(SharingState& state, std::uint64_t now_ms);

// Forgets dead sessions, see kDeadSessionKeptMs and kSessionsKept. Sessions
// still usable are never removed.
void prune_sessions(SharingState& state, std::uint64_t now_ms);

// Revokes every session holding this (non-empty) token.
void revoke_token(SharingState& state, std::string_view token);

// The state file's document and its reading at start.
json state_file_document(const SharingState& state);
void apply_state_file(SharingState& state, const json& document, std::uint64_t now_ms);

// Idle time of a session record: 0 when its last activity is in the future,
// `now_ms` itself when the activity is missing or not an unsigned integer.
std::uint64_t idle_ms(const json& session, std::uint64_t now_ms);

} // namespace kestor::lan
