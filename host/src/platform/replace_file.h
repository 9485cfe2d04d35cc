#pragma once
// Files replaced atomically: the content goes to a temporary file beside the
// target, is flushed to disk, then renamed over the target, so that a failure
// part-way (a full disk, a crash) leaves the previous version whole instead
// of a truncated file or no file at all.
#include <filesystem>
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

} // namespace kestor::platform
