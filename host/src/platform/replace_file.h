#pragma once
// Files replaced atomically: the content goes to a temporary file beside the
// target, is flushed to disk, then renamed over the target, so that a failure
// part-way (a full disk, a crash) leaves the previous version whole instead
// of a truncated file or no file at all.
#include <filesystem>
#include <memory>
#include <string_view>

#include "result.h"

namespace kestor::platform {

enum class FileAccess {
  everyone_reads, // documents the user opens and shares
  owner_only,     // files holding secrets (session tokens)
};

// Writes `content` to `path` as described above. The folder must exist.
// Errors carry the system's message.
Status replace_file(const std::filesystem::path& path, std::string_view content, FileAccess access);

// Creates the missing folders, then replace_file with owner-only access.
Status write_private_file(const std::filesystem::path& path, std::string_view content);

// The same replacement for content that arrives in several pieces: appended
// to a hidden temporary file beside the target (".NAME.partiel-XXXXXX"),
// created owner-only, which replaces the target (with its final access)
// only on commit. Until then the target keeps its
// previous content (or stays absent), whatever happens to the process.
// Destroying an uncommitted file removes the temporary file.
class PendingFile {
 public:
  static Result<PendingFile> create(const std::filesystem::path& target, FileAccess access);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  Status append(std::string_view content);
  // Flushes to disk, closes and renames over the target. On failure the
  // temporary file is removed; either way nothing more can be appended.
  Status commit();
  // Removes the temporary file; the target is left as it was.
  void discard();

  const std::filesystem::path& target() const;
  const std::filesystem::path& temporary() const;

 private:
  struct State;
  explicit PendingFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

} // namespace kestor::platform
