/*
 * Decides what each request to the LAN host gets: static_answer serves the page or a client file
 * without touching the sharing state, and api_answer dispatches the seven API routes with the
 * state locked. The page is index.html with kPageMarker placed before each "</head>". Client files
 * come from the embedded table first, then from the disk folder. Snapshots are written by hand as
 * JSON text around a SnapshotCache, which keeps the serialised structure, tables and tombstones
 * until the state's shared_generation changes. Info, salt, join, login and logout skip
 * check_session. Snapshot and mutate need an open session.
 */
#include "lan/routes.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>

#include "config.h"
#include "lan/json_fields.h"
#include "lan/mutations.h"
#include "lan/sessions.h"

namespace kestor::lan {

namespace {

struct ApiRoute {
  std::string_view method;
  std::string_view path;
};

// Both method and path must match exactly, so a GET sent to a POST path such as "/api/wifi/login"
// is not one of these routes.
constexpr std::array<ApiRoute, 7> kApiRoutes{{
    {"GET", "/api/wifi/info"},
    {"GET", "/api/wifi/salt"},
    {"POST", "/api/wifi/login"},
    {"POST", "/api/wifi/rejoindre"},
    {"GET", "/api/wifi/snapshot"},
    {"POST", "/api/wifi/mutate"},
    {"POST", "/api/wifi/logout"},
}};

constexpr std::string_view kDefaultStructureName = "Mon Entreprise";
constexpr std::string_view kHeadClose = "</head>";

Response text_answer(int status, std::string_view body) {
  return {status, "text/plain", std::string(body)};
}

Response json_answer(int status, const json& body) {
  return {status, std::string(kJsonType), to_text(body)};
}

// The error_code form makes a failing status check return nullopt instead of throwing. Binary mode
// keeps the bytes unchanged, and a read error yields nullopt rather than partial content.
std::optional<std::string> read_disk_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A relative path ("assets/app.js") from the embedded table, else from disk.
std::optional<std::string> client_file(const StaticFiles& files, std::string_view relative) {
  // Paths that could leave the folder: "..", a NUL byte that would cut the
  // name short at the system call, or a path with a root of its own (a drive
  // letter on Windows).
  if (relative.find("..") != std::string_view::npos || relative.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // The embedded table is keyed with a leading slash, so "assets/app.js" is looked up as
  // "/assets/app.js". On a miss, the disk folder is tried.
  if (files.embedded) {
    if (auto embedded = files.embedded->read("/" + std::string(relative))) return embedded;
  }
  const std::filesystem::path path(relative);
  // Joining a rooted path with / would discard dist_folder, so such paths are refused before the
  // disk is read, and so is the empty path.
  if (relative.empty() || path.has_root_path()) return std::nullopt;
  return read_disk_file(files.dist_folder / path);
}

Response page_answer(const StaticFiles& files) {
  const std::optional<std::string> page = client_file(files, "index.html");
  if (!page) return text_answer(404, "index.html introuvable");
  const std::string text = repair_utf8(*page);
  std::string marked;
  std::size_t from = 0;
  bool found = false;
  for (std::size_t at; (at = text.find(kHeadClose, from)) != std::string::npos; from = at + kHeadClose.size()) {
    marked.append(text, from, at - from).append(kPageMarker).append(kHeadClose);
    found = true;
  }
  marked.append(text, from);
  if (!found) marked.insert(0, kPageMarker);
  return {200, "text/html; charset=utf-8", std::move(marked)};
}

Response info(const SharingState& state) {
  // Falls back to kDefaultStructureName when the profile has no text nomOrganisme. This route
  // needs no session.
  const auto name = text_field(state.structure, "nomOrganisme");
  return json_answer(200, {{"mode_principal", true},
                           {"app_nom", state.app_nom},
                           {"app_version", state.app_version},
                           {"structure_nom", name ? std::string(*name) : std::string(kDefaultStructureName)},
                           {"revision", state.revision}});
}

// {compte, ok, revision, structure, tables, tombstones}, keys in byte order;
// the three shared parts come from the cache.
Response snapshot(SharingState& state, SnapshotCache& cache, const json& account) {
  // The reference points into the cache's own text, so it is appended before anything else can
  // call shared_part again.
  const std::string& shared = cache.shared_part(state);
  std::string body;
  const std::string compte = to_text(public_account(account));
  const std::string revision = std::to_string(state.revision);
  // The 64 spare bytes cover the fixed keys and punctuation (about 34 bytes) plus the revision,
  // whose decimal form has at most 20 digits.
  body.reserve(shared.size() + compte.size() + 64);
  body.append("{\"compte\":").append(compte);
  body.append(",\"ok\":true,\"revision\":").append(revision);
  body.append(",").append(shared).append("}");
  return {200, std::string(kJsonType), std::move(body)};
}

// Carries save_state through unchanged, so the caller knows whether to save the state before
// sending the answer.
ApiResult from_answer(ApiAnswer answer) {
  return {json_answer(answer.status, answer.body), answer.save_state};
}

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Four decimal numbers of 0 to 255 separated by dots.
bool is_ipv4(std::string_view text) {
  // Each part must be 1 to 3 digits with a value of at most 255. This is checked before std::stoi,
  // so stoi never sees a non-number or an overflowing one. "192.168.1" fails with three parts,
  // "1.2.3.4.5" with five, and "1..2.3" on its empty part.
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (!all_digits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// A name under ".test": letters, digits, "-" and dots.
bool is_test_name(std::string_view name) {
  // At least one character must come before ".test". The suffix is compared after ASCII
  // lower-casing, so "ferme.TEST" passes, while any character outside letters, digits, "-" and "."
  // rejects the name.
  constexpr std::string_view kTestDomain = ".test";
  if (name.size() <= kTestDomain.size()) return false;
  std::string lower;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
      return false;
    }
    lower += lower_ascii(c);
  }
  return lower.ends_with(kTestDomain);
}

// "192.168.1.5", "192.168.1.5:47820" or "[fe80::1]:47820".
bool host_is_address(std::string_view host, bool test_names) {
  std::string_view address = host;
  // Bracketed form: close at index 3 or later leaves at least two characters inside, as in "[::]".
  // The inside may hold only hex digits, colons and dots. After "]" comes either nothing or ":"
  // with a port of 1 to 5 digits, which is why rest.size() is at most 6.
  if (host.starts_with("[")) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close < 3) return false;
    const std::string_view inside = host.substr(1, close - 1);
    const bool ipv6 = std::all_of(inside.begin(), inside.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
    const std::string_view rest = host.substr(close + 1);
    return ipv6 && (rest.empty() || (rest.starts_with(":") && all_digits(rest.substr(1)) && rest.size() <= 6));
  }
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (!all_digits(port) || port.size() > 5) return false;
    address = host.substr(0, colon);
  }
  return is_ipv4(address) || (test_names && is_test_name(address));
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

} // namespace

std::optional<std::string> foreign_request(const Request& request, bool test_names) {
  const bool has_host = request.host && !request.host->empty();
  if (has_host && !host_is_address(*request.host, test_names)) {
    return "Adresse du serveur non reconnue : ouvrez l'adresse IP affichée par l'appareil maître.";
  }
  if (request.origin && (!has_host || !same_text_ignoring_case(*request.origin, "http://" + *request.host))) {
    return "Requête venue d'une autre page refusée.";
  }
  return std::nullopt;
}

Response foreign_answer(const Request& request, std::string_view message) {
  if (is_api_route(request)) return json_answer(403, {{"ok", false}, {"erreur", message}});
  return text_answer(403, message);
}

// Depth and element count are checked on the raw text before parsing, so deeply nested input never
// reaches the parser. Parsing throws no exceptions: invalid text gives a discarded value, which is
// not an object and so becomes {}.
json body_object(const Request& request) {
  if (request.method != "POST" || !nesting_within(request.body) || !elements_within(request.body)) {
    return json::object();
  }
  const std::optional<std::string> repaired = without_lone_surrogates(request.body);
  json body = json::parse(repaired ? *repaired : request.body, nullptr, false);
  return body.is_object() ? body : json::object();
}

// Only POSTs to these three paths get the small limit. For example, POST "/api/wifi/mutate" is
// allowed up to kBodyLimit.
std::size_t body_limit(const Request& request) {
  if (request.method == "POST" && (request.path == "/api/wifi/login" || request.path == "/api/wifi/rejoindre" ||
                                   request.path == "/api/wifi/logout")) {
    return kSmallBodyLimit;
  }
  return kBodyLimit;
}

bool is_preflight(const Request& request) {
  return request.method == "OPTIONS";
}

bool is_api_route(const Request& request) {
  for (const ApiRoute& route : kApiRoutes) {
    if (request.method == route.method && request.path == route.path) return true;
  }
  return false;
}

bool is_static_request(const Request& request) {
  return request.method == "GET" || request.method == "HEAD";
}

Response preflight_answer() {
  return text_answer(204, "");
}

Response method_not_allowed() {
  return text_answer(405, "Method Not Allowed");
}

namespace {

// Client routes without a file extension, such as "/ventes" or "/rejoindre-equipe/ABC", get the
// page so the web client can handle them. Only the last segment's dot decides, so "/v1.2/ventes"
// still gets the page.
Response static_content(const StaticFiles& files, std::string_view path) {
  constexpr std::string_view kJoinRoute = "/rejoindre-equipe";
  if (path == "/" || path == kJoinRoute ||
      (path.starts_with(kJoinRoute) && path.substr(kJoinRoute.size()).starts_with("/"))) {
    return page_answer(files);
  }
  // npos + 1 is 0: a path without "/" is its own last segment.
  const std::string_view last_segment = path.substr(path.rfind('/') + 1);
  if (last_segment.find('.') == std::string_view::npos) return page_answer(files);

  // Leading slashes are stripped so that client_file receives a relative path; "//assets/app.js"
  // becomes "assets/app.js". The content type comes from content_type_for on the requested path.
  std::string_view relative = path;
  while (relative.starts_with("/"))
    relative.remove_prefix(1);
  std::optional<std::string> bytes = client_file(files, relative);
  if (!bytes) return text_answer(404, "Not Found");
  return {200, std::string(content_type_for(path)), std::move(*bytes)};
}

} // namespace

Response static_answer(const StaticFiles& files, std::string_view path) {
  Response answer = static_content(files, path);
  // A header, as a meta element cannot forbid framing: no page on the
  // network may frame the collaborators' page and drive it.
  if (answer.content_type.starts_with("text/html")) answer.content_security_policy = config::kLanPagePolicy;
  return answer;
}

const std::string& SnapshotCache::shared_part(const SharingState& state) {
  // built_ covers the first call, when generation_ of 0 could equal a state generation of 0 while
  // text_ is still empty.
  if (!built_ || generation_ != state.shared_generation) {
    text_ = "\"structure\":" + to_text(state.structure) + ",\"tables\":" + to_text(state.tables) +
            ",\"tombstones\":" + to_text(state.tombstones);
    generation_ = state.shared_generation;
    built_ = true;
  }
  return text_;
}

ApiResult api_answer(SharingState& state, SnapshotCache& cache, const Request& request, const json& body,
                     std::uint64_t now_ms) {
  // Only the path is compared here, because is_api_route has already checked the method. The five
  // routes above the session check need no token. Any other path reaching the check can only be
  // snapshot or mutate, and a failed check always answers 401. Info and snapshot never request a
  // save.
  const std::string_view path = request.path;
  if (path == "/api/wifi/info") return {info(state), false};
  if (path == "/api/wifi/salt") return from_answer(salt_lookup(state, request.query));
  if (path == "/api/wifi/rejoindre") return from_answer(join(state, body, now_ms));
  if (path == "/api/wifi/login") return from_answer(sign_in(state, body, now_ms));
  if (path == "/api/wifi/logout") return from_answer(sign_out(state, request.bearer));

  const Result<json> account = check_session(state, request.bearer, now_ms);
  if (!account) return from_answer(refusal(401, account.error()));
  if (path == "/api/wifi/snapshot") return {snapshot(state, cache, account.value()), false};
  return from_answer(apply_mutation(state, account.value(), body, now_ms));
}

} // namespace kestor::lan
