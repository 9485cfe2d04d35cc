#pragma once
// Collaborators' sign-in and sessions: invitation codes, salt lookup,
// sign-in with first-access personalisation, sign-out and the check every
// protected request goes through. Called with the sharing state locked.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lan/sharing_state.h"
#include "result.h"

namespace kestor::lan {

inline constexpr std::string_view kDefaultDeviceLabel = "Appareil collaborateur";
inline constexpr std::size_t kDeviceLabelCharacters = 80;
inline constexpr int kTokenGroups = 4;
// Sessions of one account left open at once. A collaborator works from a
// phone, perhaps a second phone or a tablet and the farm's PC, and a browser
// that lost its storage signs in again while its old session is still alive:
// eight leaves room for all of that. A new sign-in beyond them ends the
// account's oldest, so that repeated sign-ins cannot fill the device list.
inline constexpr std::size_t kSessionsPerAccount = 8;

// The decision of an API route: its status, its JSON body, and whether the
// state file must be saved before the answer goes out.
struct ApiAnswer {
  int status = 200;
  json body;
  bool save_state = false;
};

ApiAnswer refusal(int status, std::string_view message);

// 64 lower-case hexadecimal characters: four SipHash-1-3 groups of the time,
// a process-wide counter and the group index, each under its own key (a
// per-thread random key whose first half is raised for every group).
Result<std::string> make_session_token(std::uint64_t now_ms);

// The account record without its salt and credential hashes.
json public_account(json account);

// Position of the first account whose identifier, lower-cased, is the given
// one trimmed and lower-cased.
std::optional<std::size_t> find_account(const json& comptes, std::string_view identifier);

ApiAnswer salt_lookup(const SharingState& state, std::string_view query);
ApiAnswer join(SharingState& state, const json& body, std::uint64_t now_ms);
ApiAnswer sign_in(SharingState& state, const json& body, std::uint64_t now_ms);
ApiAnswer sign_out(SharingState& state, const std::optional<std::string>& bearer);

// The caller's account (a copy), or the refusal message (always 401). May
// revoke the session or record its activity.
Result<json> check_session(SharingState& state, const std::optional<std::string>& bearer, std::uint64_t now_ms);

} // namespace kestor::lan
