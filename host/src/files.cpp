#include "files.h"

#include <system_error>

#include "base64.h"
#include "config.h"
#include "platform/environment.h"
#include "platform/opener.h"
#include "platform/replace_file.h"

namespace kestor {
namespace {

bool kept_in_name(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// Characters of RFC 3986 (unreserved, reserved and "%"). Spaces, quotes,
// angle brackets and control characters are refused.
bool allowed_in_url(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

FileServices system_file_services() {
  return {platform::env, platform::temp_folder, platform::open_with_default_program};
}

std::string sanitize_name(std::string_view name, std::string_view fallback) {
  std::string out;
  out.reserve(name.size());
  // One "_" per character: a multi-byte UTF-8 letter is one character.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (kept_in_name(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '_';
    if (c >= 0xC0) {
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
        ++i;
    }
  }
  const auto first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string(fallback);
  out = out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
  const auto start = out.find_first_not_of('.');
  if (start == std::string::npos) return std::string(fallback);
  out = out.substr(start, out.find_last_not_of('.') - start + 1);
  if (out.empty() || out.find("..") != std::string::npos) return std::string(fallback);
  return out;
}

std::filesystem::path base_folder(const FileServices& services) {
  auto profile = services.env("USERPROFILE");
  if (!profile) profile = services.env("HOME");
  if (profile) return std::filesystem::path(*profile) / "Documents";
  if (auto local = services.env("LOCALAPPDATA")) return *local;
  return services.temp_folder();
}

Result<std::string> save_file(const SaveRequest& request, const FileServices& services) {
  const std::string folder_name = sanitize_name(request.folder, config::kDefaultFolderName);
  const std::string file_name = sanitize_name(request.file_name, config::kDefaultFileName);
  auto bytes = base64_decode_strict(request.content_base64);
  if (!bytes) return Error{bytes.error()};

  const std::filesystem::path folder = base_folder(services) / folder_name;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return Error{"Création dossier impossible : " + ec.message()};
  }

  const std::filesystem::path path = folder / file_name;
  // Replaced whole or not at all: a failed write (full disk) keeps the
  // previous file of that name intact.
  if (const Status written = platform::replace_file(path, bytes.value(), platform::FileAccess::everyone_reads);
      !written) {
    return Error{"Écriture fichier impossible : " + written.error()};
  }

  // A file that cannot be opened is still saved.
  if (request.open_after) (void)services.open(path.string());
  return path.string();
}

Status check_external_url(std::string_view url) {
  bool allowed = url.starts_with(config::kWhatsAppPrefix);
  for (char c : url)
    allowed = allowed && allowed_in_url(static_cast<unsigned char>(c));
  if (!allowed) return Error{"Seule l'ouverture volontaire de WhatsApp est autorisée."};
  return success();
}

Status open_external_url(std::string_view url, const FileServices& services) {
  if (auto allowed = check_external_url(url); !allowed) return allowed;
  if (auto opened = services.open(std::string(url)); !opened) {
    return Error{"Ouverture externe impossible : " + opened.error()};
  }
  return success();
}

} // namespace kestor
