#pragma once
// Saving the files the client builds (CSV, PDF, backups, packages) under the
// user's Documents folder, and opening WhatsApp's click-to-chat links.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

struct SaveRequest {
  std::string folder;
  std::string file_name;
  std::string content_base64;
  bool open_after = false;
};

// Returns the full path of the written file.
Result<std::string> save_file(const SaveRequest& request, const FileServices& services);

// Only WhatsApp's click-to-chat links may be opened, and only when every
// character is one a URL may hold.
Status check_external_url(std::string_view url);
Status open_external_url(std::string_view url, const FileServices& services);

}  // namespace kestor
