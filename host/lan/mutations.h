#pragma once
// Collaborators' changes: role rules, idempotence by operation identifier,
// the version check, stamped system fields, tombstones, the pending queue
// and the revision. Called with the sharing state locked, after the session
// check has returned the caller's account.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "lan/sessions.h"
#include "lan/sharing_state.h"

namespace kestor::lan {

// The largest record version: the largest integer a browser's number holds
// exactly (2^53 - 1). Larger sent or stored versions count as this one.
inline constexpr std::uint64_t kLargestVersion = 9007199254740991ULL;

// Bounds of what a collaborator may send. A farm record is a flat object of
// about twenty short values (a sale, a batch, a stock line): about 1 KiB.
// The longest field is a free note ("observations"), a few lines in practice.
// Without bounds one phone could store megabytes per record, re-sent to every
// phone with each snapshot and rewritten into the owner's database.
inline constexpr std::size_t kMaxTableNameBytes = 64;    // module tables are names like "ventes_avicoles"
inline constexpr std::size_t kMaxRecordIdBytes = 128;    // ids are UUIDs (36) or short codes
inline constexpr std::size_t kMaxTextCharacters = 10000; // a note of several pages, ten times the longest seen
// The whole record as stored (compact JSON): two notes at their limit in
// accented text, the other fields, and room.
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// The textual form of a UUID: 8-4-4-4-12 hexadecimal digits, either case.
bool is_uuid(std::string_view text);

ApiAnswer apply_mutation(SharingState& state, const json& account, const json& body, std::uint64_t now_ms);

} // namespace kestor::lan
