#pragma once
// The web client's built files, Brotli-compressed into the executable and
// decompressed on request.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

struct EmbeddedFile {
  std::string_view path;  // absolute, beginning with "/"
  const unsigned char* data;
  std::size_t size;           // compressed size
  std::size_t original_size;  // size after decompression
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedFile> files);

  bool contains(std::string_view path) const;
  std::optional<std::string> read(std::string_view path) const;
  std::vector<std::string_view> paths() const;

  // The key served for a request path: the path itself, then path + ".html",
  // path + "/index.html" and finally "/index.html", so every route of the
  // single-page client lands on the client.
  std::optional<std::string> resolve(std::string_view path) const;

 private:
  const EmbeddedFile* find(std::string_view path) const;
  std::span<const EmbeddedFile> files_;
};

// The client's files (index.html, assets/, icones/, medias/, icons).
const AssetTable& client_assets();
// Scripts the host injects into pages (the command bridge).
const AssetTable& host_scripts();

std::string_view content_type_for(std::string_view path);

}  // namespace kestor
