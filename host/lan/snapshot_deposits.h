#pragma once
// Snapshots too large for one bridge call (20 000 records make 13 MiB of
// JSON), handed to the sharing commands in parts: begin() returns a deposit
// id, each append() adds a piece of the text, and take() hands the whole text
// to the start or push command, which consumes the deposit. Kept in memory
// only: a snapshot holds the accounts' credential hashes.
//
// A failed part ends its deposit: a snapshot with a missing piece must never
// be taken. Deposits a page never ended (reloaded, closed) are bounded: beyond
// `max_open` the oldest is dropped, and the text held by all of them together
// never exceeds `max_total` bytes.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "result.h"

namespace kestor::lan {

class SnapshotDeposits {
public:
  struct Limits {
    std::size_t max_open = 2;
    // Bytes of text in one part: what a call through the test harness can carry.
    std::size_t max_part = 4u << 20;
    std::size_t max_total = 256u << 20;
  };

  SnapshotDeposits() = default;
  explicit SnapshotDeposits(Limits limits) : limits_(limits) {}
  SnapshotDeposits(const SnapshotDeposits&) = delete;
  SnapshotDeposits& operator=(const SnapshotDeposits&) = delete;

  Result<std::string> begin();
  Status append(std::string_view id, std::string_view text);
  // The deposited text; the deposit is gone afterwards.
  Result<std::string> take(std::string_view id);
  // Nothing to do for an id already ended (taken, failed or dropped).
  void abandon(std::string_view id);

  std::size_t open_count() const;
  std::size_t total_size() const;

private:
  struct Deposit {
    std::string id;
    std::string text;
  };
  std::deque<Deposit>::iterator find(std::string_view id);
  void erase(std::deque<Deposit>::iterator it);

  Limits limits_;
  mutable std::mutex mutex_;
  std::deque<Deposit> open_; // oldest first
  std::size_t total_ = 0;
};

} // namespace kestor::lan
