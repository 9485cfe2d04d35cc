/*
 * Looks up the client's files and the host scripts, each compiled into the program as an array of
 * Brotli-compressed entries, and decompresses an entry on request. Each lookup scans its array in
 * order for an exact path match; resolve layers the single-page fallbacks on top of contains, and
 * content_type_for picks a MIME type from the path's extension.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace kestor {

namespace generated {
extern const EmbeddedFile kClientFiles[];
extern const std::size_t kClientFilesCount;
extern const EmbeddedFile kHostScripts[];
extern const std::size_t kHostScriptsCount;
}  // namespace generated

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

const EmbeddedFile* AssetTable::find(std::string_view path) const {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  return it == files_.end() ? nullptr : &*it;
}

bool AssetTable::contains(std::string_view path) const { return find(path) != nullptr; }

std::optional<std::string> AssetTable::read(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (!file) return std::nullopt;
  // The output is sized from the recorded original size; a decoder failure, or a decompressed
  // length that differs from it, gives nullopt rather than a partial file.
  std::string out(file->original_size, '\0');
  std::size_t out_size = out.size();
  auto* out_bytes = reinterpret_cast<std::uint8_t*>(out.data());
  if (BrotliDecoderDecompress(file->size, file->data, &out_size, out_bytes) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != file->original_size) {
    return std::nullopt;
  }
  return out;
}

std::vector<std::string_view> AssetTable::paths() const {
  std::vector<std::string_view> out;
  out.reserve(files_.size());
  for (const auto& f : files_) out.push_back(f.path);
  return out;
}

std::optional<std::string> AssetTable::resolve(std::string_view path) const {
  const std::string p(path);
  // Example: "/settings" tries "/settings", "/settings.html", "/settings/index.html", then
  // "/index.html"; the first one present wins.
  for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("/index.html")}) {
    if (contains(candidate)) return candidate;
  }
  return std::nullopt;
}

const AssetTable& client_assets() {
  // Built on first call; a function-local static is initialised only once, even with concurrent
  // callers.
  static const AssetTable table({generated::kClientFiles, generated::kClientFilesCount});
  return table;
}

const AssetTable& host_scripts() {
  static const AssetTable table({generated::kHostScripts, generated::kHostScriptsCount});
  return table;
}

std::string_view content_type_for(std::string_view path) {
  // No listed suffix is shorter than three characters, so a shorter path goes straight to the
  // default.
  if (path.size() < 3) return "application/octet-stream";
  std::string lower(path);
  // Lowered first, so that "LOGO.PNG" matches ".png".
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto ends = [&](std::string_view suffix) { return std::string_view(lower).ends_with(suffix); };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js") || ends(".mjs")) return "application/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".json")) return "application/json; charset=utf-8";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".ico")) return "image/x-icon";
  return "application/octet-stream";
}

}  // namespace kestor
