#pragma once
// Collaborators' changes: role rules, idempotence by operation identifier,
// the version check, stamped system fields, tombstones, the pending queue
// and the revision. Called with the sharing state locked, after the session
// check has returned the caller's account.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "lan/sessions.h"
#include "lan/sharing_state.h"

namespace kestor::lan {

// The largest record version: the largest integer a browser's number holds
// exactly (2^53 - 1). Larger sent or stored versions count as this one.
inline constexpr std::uint64_t kLargestVersion = 9007199254740991ULL;

ApiAnswer apply_mutation(SharingState& state, const json& account, const json& body, std::uint64_t now_ms);

} // namespace kestor::lan
