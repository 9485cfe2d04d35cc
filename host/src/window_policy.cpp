#include "window_policy.h"

#include <optional>

#include "config.h"
#include "files.h"
#include "lan/text.h"

namespace kestor {
namespace {

constexpr std::string_view kRefused = "Appel de commande refusé : origine non autorisée.";

// The parts of an RFC 3986 reference that the checks need; the query and the
// fragment are dropped.
struct UriParts {
  std::string_view scheme;
  bool has_authority = false;
  std::string_view authority;
  std::string_view path;
};

bool is_scheme_char(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::optional<UriParts> split_uri(std::string_view uri) {
  // The web view hands over normalised addresses; white space, control
  // characters or a backslash mean something else is parsing it, and parsers
  // disagree on them.
  for (char c : uri) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
  }
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UriParts parts;
  parts.scheme = uri.substr(0, colon);
  for (std::size_t i = 0; i < parts.scheme.size(); ++i) {
    if (!is_scheme_char(parts.scheme[i], i == 0)) return std::nullopt;
  }
  std::string_view rest = uri.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    parts.has_authority = true;
    parts.authority = rest.substr(0, slash);
    parts.path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  } else {
    parts.path = rest;
  }
  return parts;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Documents the application makes for its own frames. The documents feature
// prints from an invisible frame filled through srcdoc or a blob of the
// application, so about:blank, about:srcdoc and blob:kestor://app/… must load
// there; they inherit the application's origin or get an opaque one, and hold
// only what the application wrote. data: addresses are not among them: the
// application does not need them and their documents could come from
// anywhere.
bool is_frame_document(std::string_view uri) {
  const auto parts = split_uri(uri);
  if (!parts || parts->has_authority) return false;
  if (equals_ignoring_case(parts->scheme, "about")) return parts->path == "blank" || parts->path == "srcdoc";
  if (equals_ignoring_case(parts->scheme, "blob")) return is_app_address(parts->path);
  return false;
}

} // namespace

bool is_app_address(std::string_view uri) {
  const auto parts = split_uri(uri);
  return parts && equals_ignoring_case(parts->scheme, config::kScheme) && parts->has_authority &&
         parts->authority == config::kAppHost;
}

NavigationVerdict judge_navigation(std::string_view uri, NavigationRequest request) {
  // The window has no second window to give: the application's pages and its
  // frame documents load in place only.
  if (request == NavigationRequest::InPlace && (is_app_address(uri) || is_frame_document(uri))) {
    return NavigationVerdict::Load;
  }
  if (check_external_url(uri)) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

CommandResult answer_bridge_call(const CommandTable& commands, std::string_view page_uri, std::string_view call,
                                 std::string_view key) {
  if (!is_app_address(page_uri)) return Error{std::string(kRefused)};
  const nlohmann::json parsed = nlohmann::json::parse(call, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Error{std::string(kRefused)};
  const auto given = parsed.find("cle");
  if (key.empty() || given == parsed.end() || !given->is_string() ||
      !lan::constant_time_equal(given->get_ref<const std::string&>(), key)) {
    return Error{std::string(kRefused)};
  }
  return commands.invoke_call(parsed);
}

} // namespace kestor
