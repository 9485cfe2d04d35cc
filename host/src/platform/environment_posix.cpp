/*
 * POSIX answers for environment variables and per-user folders. Empty variables count as unset,
 * and XDG variables take precedence. HOME, then the temporary folder, serve as fallbacks.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kestor::platform {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::filesystem::path temp_folder() {
  std::error_code ec;
  auto path = std::filesystem::temp_directory_path(ec);
  // Falls back to /tmp when the standard library cannot determine the temporary folder.
  return ec ? std::filesystem::path("/tmp") : path;
}

namespace {
std::filesystem::path home() {
  if (auto h = env("HOME")) return *h;
  // Without HOME, the data and cache folders end up under the temporary folder.
  return temp_folder();
}
}  // namespace

std::filesystem::path user_data_folder() {
  if (auto xdg = env("XDG_DATA_HOME")) return *xdg;
  return home() / ".local" / "share";
}

std::filesystem::path user_cache_folder() {
  if (auto xdg = env("XDG_CACHE_HOME")) return *xdg;
  return home() / ".cache";
}

}  // namespace kestor::platform
