#pragma once
// The state file "wifi_state.json": sessions, applied operation list and
// revision, kept across restarts of the host. It lives under LOCALAPPDATA;
// without that variable there is no state file at all.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kestor::lan {

inline constexpr std::string_view kStateFileName = "wifi_state.json";
inline constexpr std::string_view kStateFolder = "KESTOR";
inline constexpr std::string_view kDefaultPackageFolder = "com.kestor.app";

// Folder name for a package identifier: characters other than ASCII letters,
// digits, space, "_", "-" and "." become "_", white space and dots at both
// ends go; an empty result, or one containing "..", gives "com.kestor.app".
std::string package_folder_name(std::string_view identifier);

std::optional<std::filesystem::path> state_file_path(const std::optional<std::string>& local_app_data,
                                                     std::string_view identifier);

// The file's JSON document; nothing when it is missing, unreadable or not JSON.
std::optional<nlohmann::json> read_state_file(const std::filesystem::path& path);

// Owner-only, written whole to a temporary file and renamed over the old one.
Status write_state_file(const std::filesystem::path& path, const nlohmann::json& document);
// The same with the document already serialised.
Status write_state_text(const std::filesystem::path& path, std::string_view text);

} // namespace kestor::lan
