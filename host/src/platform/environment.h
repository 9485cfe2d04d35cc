#pragma once
// Process environment and well-known folders.
#include <filesystem>
#include <optional>
#include <string>

namespace kestor::platform {

// The variable's value, or nothing when unset or empty.
std::optional<std::string> env(const char* name);

std::filesystem::path temp_folder();

// Per-user folders where the window keeps its web data (IndexedDB,
// localStorage) and cache, following the platform's conventions.
std::filesystem::path user_data_folder();
std::filesystem::path user_cache_folder();

}  // namespace kestor::platform
