#pragma once
// Files that hold secrets (session tokens): readable by their owner only, and
// replaced atomically so that a crash mid-write leaves the previous version
// whole instead of a truncated file.
#include <filesystem>
#include <string_view>

#include "result.h"

namespace kestor::platform {

// Creates the missing folders, writes a temporary file beside `path` with
// owner-only permissions, flushes it to disk and renames it over `path`.
Status write_private_file(const std::filesystem::path& path, std::string_view content);

} // namespace kestor::platform
