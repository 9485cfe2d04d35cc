/*
 * Saves base64 content sent by the page into the application's folders under the user's base
 * folder, either in one call (save_file) or in parts through PartialFiles. It also opens WhatsApp
 * links after checking them. Both save paths go through destination, which applies
 * check_save_target, sanitises the folder and file names and creates the folder. PartialFiles
 * keeps open transfers in a mutex-guarded deque, oldest first. A transfer leaves it on a failed
 * part, on finish, on abandon, or when too many are begun. System access comes only through
 * FileServices.
 */
#include "files.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include "base64.h"
#include "config.h"
#include "platform/environment.h"
#include "platform/opener.h"
#include "platform/random.h"
#include "platform/replace_file.h"

namespace kestor {
namespace {

// Bytes copied unchanged by sanitize_name; every other byte is replaced.
bool kept_in_name(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// Characters of RFC 3986 (unreserved, reserved and "%"). Spaces, quotes,
// angle brackets and control characters are refused.
bool allowed_in_url(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // Bytes of 0x80 and above are not in the list, so any URL with non-ASCII bytes is refused.
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

// Number of random bytes drawn for each transfer id.
constexpr std::size_t kTransferIdBytes = 16;
// Fragment that remove_partial_leftovers requires in a hidden file's name before deleting it.
constexpr std::string_view kPartialMarker = ".partiel-";

// Lowers ASCII letters only and keeps other bytes, so extension and reserved-name tests are ASCII
// case-insensitive.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The application's folders under the base folder: its own, and the
// default one an empty name falls back to.
std::vector<std::string> own_folders() {
  return {std::string(config::kProductName), std::string(config::kDefaultFolderName)};
}

// Windows gives these names to devices, with any extension: a file called
// "nul.csv" cannot be written there, "com1.pdf" would go to a serial port.
bool reserved_on_windows(std::string_view name) {
  // The stem ends at the first dot, so "nul.tar.gz" gives "nul". Trailing spaces are dropped so
  // that "nul .csv" is caught too.
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ')
    stem.pop_back();
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  // The fourth character must be 1 to 9, so "com0" and "com10" are not refused.
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}
constexpr std::string_view kUnknownTransfer = "Transfert de fichier inconnu ou expiré.";

// The path a save of `file_name` into `folder` writes, its folder created.
// Both names are sanitised, so the path stays inside the base folder.
Result<std::filesystem::path> destination(std::string_view folder, std::string_view file_name,
                                          const FileServices& services) {
  // The check sanitises the raw names itself, the same way as the two calls below, so it judges
  // the names actually used.
  if (const Status allowed = check_save_target(folder, file_name); !allowed) return Error{allowed.error()};
  const std::filesystem::path dir = base_folder(services) / sanitize_name(folder, config::kDefaultFolderName);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    // When create_directories reports no error but the path is not a folder, an error code is
    // supplied so the message still has a cause.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return Error{"Création dossier impossible : " + ec.message()};
  }
  return dir / sanitize_name(file_name, config::kDefaultFileName);
}

Result<std::string> draw_transfer_id() {
  auto id = platform::random_hex(kTransferIdBytes);
  if (!id) return Error{"Tirage aléatoire impossible : " + id.error()};
  return id;
}

} // namespace

Status check_save_target(std::string_view folder, std::string_view file_name) {
  const std::string folder_name = sanitize_name(folder, config::kDefaultFolderName);
  const auto folders = own_folders();
  // The comparison comes after sanitising: "KESTOR Plumora" is kept as is, an empty or all-dot
  // folder becomes "KESTOR", and any other name is refused.
  if (std::find(folders.begin(), folders.end(), folder_name) == folders.end()) {
    return Error{"Dossier non autorisé : les fichiers de l'application sont enregistrés dans « " +
                 std::string(config::kProductName) + " »."};
  }
  const std::string name = sanitize_name(file_name, config::kDefaultFileName);
  const std::string lower = ascii_lower(name);
  // The extension is checked on the sanitised, lowered name, so "Rapport.PDF" passes, and a name
  // that falls back to the default ends in .pdf.
  if (!lower.ends_with(".pdf") && !lower.ends_with(".csv") && !lower.ends_with(".json")) {
    return Error{"Type de fichier non autorisé : seuls les fichiers PDF, CSV et JSON sont enregistrés."};
  }
  // Checked on the sanitised name, which is the one written.
  if (reserved_on_windows(name)) return Error{"Nom de fichier réservé par Windows : " + name};
  return success();
}

bool opens_after_saving(const std::filesystem::path& path) {
  const std::string lower = ascii_lower(path.filename().string());
  return lower.ends_with(".pdf") || lower.ends_with(".csv");
}

void remove_partial_leftovers(const FileServices& services) {
  const std::filesystem::path base = base_folder(services);
  for (const std::string& folder : own_folders()) {
    std::error_code ec;
    // Only the two own folders are scanned, not their subfolders; a missing folder is skipped.
    std::filesystem::directory_iterator entries(base / folder, ec);
    if (ec) continue; // no such folder yet
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      std::error_code kind;
      // Only regular files that are hidden and carry the marker are removed; removal errors are
      // ignored.
      if (name.starts_with(".") && name.find(kPartialMarker) != std::string::npos && entry.is_regular_file(kind)) {
        std::error_code removed;
        std::filesystem::remove(entry.path(), removed);
      }
    }
  }
}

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
    // A byte of 0xC0 or above leads a multi-byte sequence; its continuation bytes (10xxxxxx) are
    // skipped, so "é" (two bytes) becomes one "_".
    if (c >= 0xC0) {
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
        ++i;
    }
  }
  // Tabs and line breaks were already replaced above, so only spaces can be trimmed here.
  const auto first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string(fallback);
  out = out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
  // Leading and trailing dots go next, so ".data.csv" becomes "data.csv". A name of dots only
  // falls back.
  const auto start = out.find_first_not_of('.');
  if (start == std::string::npos) return std::string(fallback);
  out = out.substr(start, out.find_last_not_of('.') - start + 1);
  // A ".." left inside, as in "a..b", also falls back instead of being kept.
  if (out.empty() || out.find("..") != std::string::npos) return std::string(fallback);
  return out;
}

std::filesystem::path base_folder(const FileServices& services) {
  // With the system env, an empty USERPROFILE counts as unset, so HOME is tried next.
  auto profile = services.env("USERPROFILE");
  if (!profile) profile = services.env("HOME");
  if (profile) return std::filesystem::path(*profile) / "Documents";
  // LOCALAPPDATA itself is the base, with no Documents below it.
  if (auto local = services.env("LOCALAPPDATA")) return *local;
  return services.temp_folder();
}

Result<std::string> save_file(const SaveRequest& request, const FileServices& services) {
  // Decoding comes first, so malformed content is refused before any folder is created.
  auto bytes = base64_decode_strict(request.content_base64);
  if (!bytes) return Error{bytes.error()};
  auto path = destination(request.folder, request.file_name, services);
  if (!path) return Error{path.error()};

  // Replaced whole or not at all: a failed write (full disk) keeps the
  // previous file of that name intact.
  if (const Status written = platform::replace_file(path.value(), bytes.value(), platform::FileAccess::everyone_reads);
      !written) {
    return Error{"Écriture fichier impossible : " + written.error()};
  }

  // A file that cannot be opened is still saved.
  if (request.open_after && opens_after_saving(path.value())) (void)services.open(path.value().string());
  // The returned path holds the sanitised names, which may differ from the names asked for.
  return path.value().string();
}

// Linear search; the deque holds at most kMaxOpen transfers.
std::deque<PartialFiles::Transfer>::iterator PartialFiles::find(std::string_view id) {
  auto it = open_.begin();
  while (it != open_.end() && it->id != id)
    ++it;
  return it;
}

Result<std::string> PartialFiles::begin(std::string_view folder, std::string_view file_name,
                                        const FileServices& services) {
  auto path = destination(folder, file_name, services);
  if (!path) return Error{path.error()};
  auto id = draw_transfer_id();
  if (!id) return Error{id.error()};
  // The pending file is created before the lock is taken, so this disk work does not block other
  // transfers.
  auto file = platform::PendingFile::create(path.value(), platform::FileAccess::everyone_reads);
  if (!file) return Error{"Écriture fichier impossible : " + file.error()};

  std::lock_guard lock(mutex_);
  // Beginning a fifth transfer drops the oldest; a later append or finish on that id gets the
  // unknown-transfer error.
  while (open_.size() >= kMaxOpen)
    open_.pop_front(); // its temporary file goes with it
  open_.push_back({id.value(), std::move(file.value()), 0});
  return id.value();
}

Status PartialFiles::append(std::string_view id, std::string_view content_base64) {
  std::lock_guard lock(mutex_);
  auto it = find(id);
  if (it == open_.end()) return Error{std::string(kUnknownTransfer)};
  Status outcome = success();
  // The part limit is checked on the base64 text before decoding, so an oversized part is never
  // decoded.
  if (content_base64.size() > kMaxPartBase64) {
    outcome = Error{"Morceau de fichier trop volumineux (8 Mio de base64 au plus)."};
  } else if (auto bytes = base64_decode_strict(content_base64); !bytes) {
    outcome = Error{bytes.error()};
  } else if (it->written + bytes.value().size() > max_transfer_bytes_) {
    // The limit is shown in Mio when it is a whole number of MiB: 512 << 20 gives "512 Mio", while
    // a limit of 1000 gives "1000 octets".
    const bool whole_mib = max_transfer_bytes_ % (1u << 20) == 0;
    outcome = Error{"Fichier trop volumineux (" +
                    (whole_mib ? std::to_string(max_transfer_bytes_ >> 20) + " Mio"
                               : std::to_string(max_transfer_bytes_) + " octets") +
                    " au plus)."};
  } else if (auto written = it->file.append(bytes.value()); !written) {
    outcome = Error{"Écriture fichier impossible : " + written.error()};
  } else {
    it->written += bytes.value().size();
  }
  // Any failure erases the transfer, so a file with a missing part can never be finished.
  if (!outcome) open_.erase(it);
  return outcome;
}

Result<std::string> PartialFiles::finish(std::string_view id, bool open_after, const FileServices& services) {
  std::filesystem::path path;
  {
    std::lock_guard lock(mutex_);
    auto it = find(id);
    if (it == open_.end()) return Error{std::string(kUnknownTransfer)};
    // The entry is erased before commit, so a failed commit also ends the transfer and cannot be
    // retried.
    platform::PendingFile file = std::move(it->file);
    open_.erase(it);
    if (auto committed = file.commit(); !committed) return Error{"Écriture fichier impossible : " + committed.error()};
    path = file.target();
  }
  // A file that cannot be opened is still saved.
  if (open_after && opens_after_saving(path)) (void)services.open(path.string());
  return path.string();
}

void PartialFiles::abandon(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto it = find(id); it != open_.end()) open_.erase(it);
}

std::size_t PartialFiles::open_count() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

Status check_external_url(std::string_view url) {
  // The prefix and every character must pass; one disallowed character anywhere refuses the whole
  // URL.
  bool allowed = url.starts_with(config::kWhatsAppPrefix);
  for (char c : url)
    allowed = allowed && allowed_in_url(static_cast<unsigned char>(c));
  if (!allowed) return Error{"Seule l'ouverture volontaire de WhatsApp est autorisée."};
  return success();
}

Status open_external_url(std::string_view url, const FileServices& services) {
  if (auto allowed = check_external_url(url); !allowed) return allowed;
  // Only URLs that passed the check reach the opener.
  if (auto opened = services.open(std::string(url)); !opened) {
    return Error{"Ouverture externe impossible : " + opened.error()};
  }
  return success();
}

} // namespace kestor
