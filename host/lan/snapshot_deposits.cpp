/*
 * Holds snapshot texts uploaded in parts under random ids, behind one mutex, with a running total
 * of the bytes held. begin opens a deposit and may evict the oldest. append checks the part and
 * total limits and ends the deposit on any failure. take moves the text out and removes the
 * deposit. find and erase expect the mutex to be held, and erase keeps total_ equal to the sum of
 * the texts.
 */
#include "lan/snapshot_deposits.h"

#include <cstdint>

#include "platform/random.h"

namespace kestor::lan {

namespace {

constexpr std::size_t kIdBytes = 16;
constexpr std::string_view kUnknownDeposit = "Dépôt de snapshot inconnu ou expiré.";

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Example: 256 MiB reads "256 Mio", and 1000 bytes read "1000 octets".
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " Mio";
  return std::to_string(bytes) + " octets";
}

Result<std::string> draw_id() {
  // The random draw happens before begin takes the lock, so it does not hold up other calls.
  auto id = platform::random_hex(kIdBytes);
  if (!id) return Error{"Tirage aléatoire impossible : " + id.error()};
  return id;
}

} // namespace

std::deque<SnapshotDeposits::Deposit>::iterator SnapshotDeposits::find(std::string_view id) {
  auto it = open_.begin();
  while (it != open_.end() && it->id != id)
    ++it;
  return it;
}

void SnapshotDeposits::erase(std::deque<Deposit>::iterator it) {
  total_ -= it->text.size();
  open_.erase(it);
}

Result<std::string> SnapshotDeposits::begin() {
  auto id = draw_id();
  if (!id) return Error{id.error()};
  std::lock_guard lock(mutex_);
  // With the default max_open of 2, a third begin drops the oldest deposit, and its text leaves
  // total_.
  while (!open_.empty() && open_.size() >= limits_.max_open)
    erase(open_.begin());
  open_.push_back({id.value(), {}});
  return id.value();
}

Status SnapshotDeposits::append(std::string_view id, std::string_view text) {
  std::lock_guard lock(mutex_);
  auto it = find(id);
  if (it == open_.end()) return Error{std::string(kUnknownDeposit)};
  if (text.size() > limits_.max_part) {
    erase(it);
    return Error{"Morceau de snapshot trop volumineux (" + size_text(limits_.max_part) + " au plus)."};
  }
  if (it->text.size() + text.size() > limits_.max_total) {
    erase(it);
    return Error{"Snapshot trop volumineux (" + size_text(limits_.max_total) + " au plus)."};
  }
  // Room is made by dropping older deposits, which a page that went on to
  // this one has left behind.
  while (total_ + text.size() > limits_.max_total && open_.begin() != it) {
    erase(open_.begin());
    it = find(id);
  }
  // Newer deposits are in the way: this one, left behind, goes instead.
  if (total_ + text.size() > limits_.max_total) {
    erase(it);
    return Error{"Snapshots en attente trop volumineux (" + size_text(limits_.max_total) + " au plus en tout)."};
  }
  it->text.append(text);
  total_ += text.size();
  return success();
}

Result<std::string> SnapshotDeposits::take(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = find(id);
  if (it == open_.end()) return Error{std::string(kUnknownDeposit)};
  // The text is moved out first and its size subtracted from that copy; erase is not used here
  // because it would read the size of the moved-from string.
  std::string text = std::move(it->text);
  total_ -= text.size();
  open_.erase(it);
  return text;
}

void SnapshotDeposits::abandon(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto it = find(id); it != open_.end()) erase(it);
}

std::size_t SnapshotDeposits::open_count() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

std::size_t SnapshotDeposits::total_size() const {
  std::lock_guard lock(mutex_);
  return total_;
}

} // namespace kestor::lan
