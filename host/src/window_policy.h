#pragma once
// What the window lets in: the addresses it shows, the navigations it hands to
// the user's browser, and the bridge calls it answers. The platform shell asks
// these questions; the answers stay free of any web view so they can be tested.
#include <string>
#include <string_view>

#include "commands.h"

namespace kestor {

// The application's own pages: scheme "kestor" and host exactly "app", with no
// user name, password or port. Schemes are case-insensitive, but the web view
// keeps the case of this scheme's host and keys storage by it, so "APP" is
// another origin.
bool is_app_address(std::string_view uri);

enum class NavigationRequest {
  // A navigation of the window or of one of its frames (the web view does not
  // say which).
  InPlace,
  // A navigation that asks for a new window (target="_blank", window.open).
  NewWindow,
};

enum class NavigationVerdict { Load, OpenOutside, Refuse };

// Application pages load in place. Other addresses never load: those the
// external-opening allow-list accepts go to the user's browser, the rest are
// refused. Frames may also hold documents the application makes itself
// (about:blank, about:srcdoc, blob:kestor://app/…); a top-level document of
// that kind is kept out by the window, which judges the main frame apart.
NavigationVerdict judge_navigation(std::string_view uri, NavigationRequest request);

// Stands in the injected bridge script for the key drawn at start.
inline constexpr std::string_view kBridgeKeyPlaceholder = "@KESTOR_CLE_PONT@";

// Runs a call that reached the window's bridge ({"cle", "cmd", "args"} as JSON
// text). Every frame of the page can post to the bridge and the web view does
// not say which one did, so a call runs only when the window shows an
// application page and the call carries `key`, which only the script injected
// into that page knows: a frame of another origin cannot reach it. Anything
// else is refused before any command runs.
CommandResult answer_bridge_call(const CommandTable& commands, std::string_view page_uri, std::string_view call,
                                 std::string_view key);

} // namespace kestor
