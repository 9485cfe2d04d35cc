#pragma once
// What start-up builds: the application context (assets, injected scripts,
// security policy) and the state shared by the commands.
#include <string>
#include <vector>

#include "assets.h"
#include "commands.h"
#include "files.h"
#include "lan/wifi_runtime.h"
#include "result.h"

namespace kestor {

struct AppState {
  lan::WifiRuntime wifi;
  PartialFiles partial_files;
};

struct AppContext {
  const AssetTable* assets = nullptr;
  // Scripts injected at document start into every page, in order.
  std::vector<std::string> injected_scripts;
  std::string content_security_policy;
  // Drawn at start and written into the window's bridge script, which sends
  // it with every call; the window answers no call without it.
  std::string bridge_key;
};

// `bridge_script` names the injected bridge among the host scripts
// ("/window-bridge.js" for the window, "/http-bridge.js" for the test harness).
Result<AppContext> build_context(std::string_view bridge_script);

// Fills the command table with the host's commands.
void install_commands(CommandTable& table, AppState& state, const FileServices& services);

// The answer to a request for `path` from the embedded client, as the window
// serves it: the fallback chain, the content type and, for HTML, the policy.
struct AssetAnswer {
  int status = 200;
  std::string path;  // the key that was served
  std::string content_type;
  std::string body;
  std::string content_security_policy;  // empty unless HTML
};
AssetAnswer serve_asset(const AppContext& context, std::string_view path);

}  // namespace kestor
