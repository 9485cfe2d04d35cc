/*
 * Counts failures per key in one map under one mutex and turns the highest count among a call's
 * keys into a hold: none for the first five, then one second more per failure, capped at ten. A
 * key idle for over an hour starts again at zero; when the map is full, stale keys go first, then
 * the least recently failed one.
 */
#include "lan/brake.h"

#include <algorithm>

namespace kestor::lan {

std::chrono::milliseconds FailureBrake::failed(std::initializer_list<std::string_view> keys, std::uint64_t now_ms) {
  std::lock_guard lock(mutex_);
  std::uint32_t most = 0;
  for (const std::string_view key : keys) {
    if (key.empty()) continue;
    auto found = counts_.find(std::string(key));
    if (found == counts_.end()) {
      make_room(now_ms);
      found = counts_.emplace(std::string(key), Count{}).first;
    } else if (now_ms - std::min(now_ms, found->second.last_ms) > kFailuresForgottenAfterMs) {
      found->second.failures = 0;
    }
    Count& count = found->second;
    if (count.failures < UINT32_MAX) ++count.failures;
    count.last_ms = now_ms;
    most = std::max(most, count.failures);
  }
  if (most <= kFreeFailures) return std::chrono::milliseconds{0};
  // 8 failures give 3 steps (3 s); 20 give 15 steps, capped at 10 s.
  const auto steps = static_cast<std::chrono::milliseconds::rep>(std::min<std::uint32_t>(most - kFreeFailures, 1000));
  return std::min(kLongestHold, kHoldStep * steps);
}

void FailureBrake::succeeded(std::initializer_list<std::string_view> keys) {
  std::lock_guard lock(mutex_);
  for (const std::string_view key : keys)
    counts_.erase(std::string(key));
}

void FailureBrake::make_room(std::uint64_t now_ms) {
  if (counts_.size() < kBrakeEntries) return;
  std::erase_if(counts_, [now_ms](const auto& entry) {
    return now_ms - std::min(now_ms, entry.second.last_ms) > kFailuresForgottenAfterMs;
  });
  if (counts_.size() < kBrakeEntries) return;
  // Still full of recent failures: the quietest key goes.
  const auto oldest = std::min_element(
      counts_.begin(), counts_.end(), [](const auto& a, const auto& b) { return a.second.last_ms < b.second.last_ms; });
  counts_.erase(oldest);
}

} // namespace kestor::lan
