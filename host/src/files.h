#pragma once
// Saving the files the client builds (CSV, PDF, backups, packages) under the
// user's Documents folder, and opening WhatsApp's click-to-chat links.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "result.h"

namespace kestor {

// What the file commands need from the system; tests replace each part.
struct FileServices {
  std::function<std::optional<std::string>(const char*)> env;
  std::function<std::filesystem::path()> temp_folder;
  std::function<Status(const std::string&)> open;
};

FileServices system_file_services();

// Keeps ASCII letters, digits, space, "_", "-" and "."; anything else becomes
// "_". Surrounding spaces and dots go; an empty result, or one containing "..",
// falls back to the default.
std::string sanitize_name(std::string_view name, std::string_view fallback);

// Profile folder's "Documents" (USERPROFILE, else HOME), else the folder named
// by LOCALAPPDATA, else the temporary folder.
std::filesystem::path base_folder(const FileServices& services);

// What a save may write: the application's own folder ("KESTOR Plumora", or
// "KESTOR" when the given name sanitises to nothing), and the kinds of file
// the application makes (PDF, CSV, JSON backups and packages), under a name
// Windows can hold (not CON, PRN, AUX, NUL, COM1-9 or LPT1-9, whatever the
// extension and case). The error is the French refusal.
Status check_save_target(std::string_view folder, std::string_view file_name);

// Saved files opened afterwards when asked: documents and lists only. A
// backup or a package is data to keep, not to hand to whatever program the
// system associates with it.
bool opens_after_saving(const std::filesystem::path& path);

// Removes the temporary files (".NAME.partiel-XXXXXX") that saves in parts
// interrupted by the end of the process left in the application's folders.
// Called at start, before any save can begin.
void remove_partial_leftovers(const FileServices& services);

struct SaveRequest {
  std::string folder;
  std::string file_name;
  std::string content_base64;
  bool open_after = false;
};

// Returns the full path of the written file.
Result<std::string> save_file(const SaveRequest& request, const FileServices& services);

// Files too large for one bridge call (backups of thousands of records),
// written in parts: begin() checks and names the destination as save_file
// does and returns a transfer id; each append() adds decoded bytes to a hidden
// temporary file beside it; finish() renames that file over the destination
// and returns its path, exactly as save_file would. The destination never
// holds a partial file.
//
// A failed part ends its transfer (its temporary file removed): a file with a
// missing part must not be finishable. Transfers a page never ended (reloaded,
// closed) are bounded: beyond kMaxOpen the oldest is dropped, and every
// temporary file left goes when this object does (at shutdown).
class PartialFiles {
 public:
  static constexpr std::size_t kMaxOpen = 4;
  // Base64 accepted in one part: 8 MiB of text, 6 MiB of bytes.
  static constexpr std::size_t kMaxPartBase64 = 8u << 20;
  // Bytes of one file saved in parts. The largest file so saved is a backup:
  // 116 MiB for a farm of 20 000 sales and as many other records, the
  // largest measured; four times that leaves room for years more.
  static constexpr std::uint64_t kMaxTransferBytes = 512ull << 20;

  PartialFiles() = default;
  explicit PartialFiles(std::uint64_t max_transfer_bytes) : max_transfer_bytes_(max_transfer_bytes) {}
  PartialFiles(const PartialFiles&) = delete;
  PartialFiles& operator=(const PartialFiles&) = delete;

  Result<std::string> begin(std::string_view folder, std::string_view file_name, const FileServices& services);
  Status append(std::string_view id, std::string_view content_base64);
  Result<std::string> finish(std::string_view id, bool open_after, const FileServices& services);
  // Nothing to do for an id already ended (a failed part ends its transfer).
  void abandon(std::string_view id);

  std::size_t open_count() const;

 private:
  struct Transfer {
    std::string id;
    platform::PendingFile file;
    std::uint64_t written = 0;
  };
  std::deque<Transfer>::iterator find(std::string_view id);

  std::uint64_t max_transfer_bytes_ = kMaxTransferBytes;
  mutable std::mutex mutex_;
  std::deque<Transfer> open_;  // oldest first
};

// Only WhatsApp's click-to-chat links may be opened, and only when every
// character is one a URL may hold.
Status check_external_url(std::string_view url);
Status open_external_url(std::string_view url, const FileServices& services);

}  // namespace kestor
