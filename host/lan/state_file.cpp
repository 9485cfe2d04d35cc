/*
 * Locates, reads and writes the host's state file. The path joins LOCALAPPDATA, a fixed folder, a
 * folder named after the sanitised package identifier, and the file name. Reading repairs lone
 * surrogates before parsing and returns nothing on any failure. Writing serialises the document
 * and hands it to the platform's private-file write.
 */
#include "lan/state_file.h"

#include <fstream>
#include <iterator>

#include "files.h"
#include "lan/json_fields.h"
#include "platform/replace_file.h"

namespace kestor::lan {

std::string package_folder_name(std::string_view identifier) {
  // The same rule as the names of saved files, with its own fallback.
  return sanitize_name(identifier, kDefaultPackageFolder);
}

std::optional<std::filesystem::path> state_file_path(const std::optional<std::string>& local_app_data,
                                                     std::string_view identifier) {
  // An unset or empty variable gives no path at all.
  if (!local_app_data || local_app_data->empty()) return std::nullopt;
  return std::filesystem::path(*local_app_data) / kStateFolder / package_folder_name(identifier) / kStateFileName;
}

std::optional<nlohmann::json> read_state_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // When without_lone_surrogates yields a repaired copy, that copy is parsed; otherwise the text
  // as read is parsed.
  const std::optional<std::string> repaired = without_lone_surrogates(text);
  // Parsed without exceptions: invalid JSON yields a discarded value, which becomes nothing below.
  nlohmann::json document = nlohmann::json::parse(repaired ? *repaired : text, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return document;
}

Status write_state_file(const std::filesystem::path& path, const nlohmann::json& document) {
  return write_state_text(path, to_text(document));
}

Status write_state_text(const std::filesystem::path& path, std::string_view text) {
  return platform::write_private_file(path, text);
}

} // namespace kestor::lan
