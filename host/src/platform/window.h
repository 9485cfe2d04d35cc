#pragma once
// The application window holding the platform web view. The window serves the
// embedded client on the application's own scheme, injects the bridge script
// before the page loads and routes the page's calls to the command table.
#include <string>

#include "app.h"
#include "commands.h"
#include "result.h"

namespace kestor::platform {

struct WindowSpec {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string start_url;
  // Web data (IndexedDB, localStorage) live under these folders, per
  // application identifier, so they survive restarts.
  std::string data_folder;
  std::string cache_folder;
};

// Opens the window and runs the event loop until it is closed. Fails when the
// window or its web view cannot be created.
Status run_main_window(const WindowSpec& spec, const AppContext& context, const CommandTable& commands);

}  // namespace kestor::platform
