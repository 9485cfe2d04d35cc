#pragma once
// Slows down guessing: invitation codes have six digits and the owner's
// account may hold a PIN only, so answers to failed joins and sign-ins come
// later and later after a few in a row. The answers themselves never change,
// and a success is never held.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestor::lan {

inline constexpr std::uint32_t kFreeFailures = 5;           // in a row, answered at once
inline constexpr std::chrono::milliseconds kHoldStep{1000}; // added by each further failure
inline constexpr std::chrono::milliseconds kLongestHold{10000};
inline constexpr std::uint64_t kFailuresForgottenAfterMs = 3600000; // an hour without a failure
inline constexpr std::size_t kBrakeEntries = 4096;                  // keys remembered at most

class FailureBrake {
public:
  // Counts one failure under each key (a client address, an account) and
  // returns how long its answer is to be held: nothing for the first
  // kFreeFailures of the most-failed key, then one step more each time.
  std::chrono::milliseconds failed(std::initializer_list<std::string_view> keys, std::uint64_t now_ms);
  // A success clears the counts of its keys.
  void succeeded(std::initializer_list<std::string_view> keys);

private:
  struct Count {
    std::uint32_t failures = 0;
    std::uint64_t last_ms = 0;
  };
  void make_room(std::uint64_t now_ms);

  std::mutex mutex_;
  std::unordered_map<std::string, Count> counts_;
};

} // namespace kestor::lan
