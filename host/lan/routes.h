#pragma once
// The LAN sharing protocol: routing, the web client's files with the page
// marker, and the answers of the API under "/api/wifi/".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets.h"
#include "lan/http.h"
#include "lan/sharing_state.h"

namespace kestor::lan {

inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";
inline constexpr std::string_view kPageMarker = "<meta name=\"kestor-wifi-host\" content=\"1\" />";

// Where the web client's files come from: the table embedded in the host,
// then a folder on disk.
struct StaticFiles {
  const AssetTable* embedded = nullptr;
  std::filesystem::path dist_folder;
};

// OPTIONS, any path: answered at once, without the sharing state.
bool is_preflight(const Request& request);
// One of the seven API routes (exact decoded path and method).
bool is_api_route(const Request& request);
// GET and HEAD requests that are not API routes.
bool is_static_request(const Request& request);

// 204 for OPTIONS, 405 for refused methods.
Response preflight_answer();
Response method_not_allowed();

// The page with its marker, or a file of the client; no lock needed.
Response static_answer(const StaticFiles& files, std::string_view path);

// Keeps the serialised form of the shared tables between snapshot requests:
// it is rebuilt only when the tables, tombstones or profile changed.
class SnapshotCache {
public:
  const std::string& shared_part(const SharingState& state);

private:
  std::string text_;
  std::uint64_t generation_ = 0;
  bool built_ = false;
};

struct ApiResult {
  Response response;
  bool save_state = false;
};

// The JSON body of a POST: a missing, empty or invalid body, one that is not
// an object, one nested deeper than kMaxJsonDepth or one with more than
// kMaxJsonElements elements, reads as {}. Parsed before the lock is taken.
json body_object(const Request& request);

// Sign-in, join and sign-out need a few hundred bytes; their bodies are read
// up to this many, other routes up to kBodyLimit.
inline constexpr std::size_t kSmallBodyLimit = 8192;
std::size_t body_limit(const Request& request);

// Requests from pages that are not the server's own: a Host that is a name
// rather than an IP address (a page whose name was rebound to this device's
// address), or an Origin other than "http://" + Host (a page elsewhere
// posting here). A missing Host (HTTP/1.0) or Origin (not a browser, or a
// same-origin GET) is accepted. `test_names` also accepts names under the
// reserved ".test" domain, for the test harness. Nothing when accepted, else
// the French refusal. OPTIONS requests are answered before this check.
std::optional<std::string> foreign_request(const Request& request, bool test_names = false);
// The refusal of such a request: 403, in the API's error form on its routes.
Response foreign_answer(const Request& request, std::string_view message);

// Decides the answer of a request that is_api_route accepted, with its
// parsed body; the sharing state is locked.
ApiResult api_answer(SharingState& state, SnapshotCache& cache, const Request& request, const json& body,
                     std::uint64_t now_ms);

} // namespace kestor::lan
