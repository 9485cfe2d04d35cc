// Host entry: builds the context on a thread with a large stack, registers the
// shared state and the command table, then runs the window until it closes.
#include <cstdio>
#include <optional>

#include "app.h"
#include "config.h"
#include "platform/environment.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {
// Stack size of the thread that builds the context; the message below names the same 8 MiB.
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
// Exit code for every start failure; 0 is returned only after the window run ends without error.
constexpr int kStartFailure = 101;
}  // namespace

int main() {
  using namespace kestor;

  AppState state;

  std::optional<Result<AppContext>> context;
  // The context is built on a separate thread and handed back through the optional. If that thread
  // cannot be created, the process stops before any window opens.
  if (!platform::run_on_thread_with_stack(kContextStackBytes, [&] { context.emplace(build_context("/window-bridge.js")); })) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartFailure;
  }
  // An empty optional means no context was stored; it is reported as an unknown error.
  if (!context || !context->ok()) {
    std::fprintf(stderr, "Le contexte de l'application n'a pas pu être créé : %s\n",
                 context ? context->error().c_str() : "erreur inconnue");
    return kStartFailure;
  }

  CommandTable commands;
  // Commands are installed before the window runs, so every call from the page finds a complete
  // table.
  install_commands(commands, state, system_file_services());
  const auto identifier = std::string(config::kIdentifier);
  // The web data and cache folders are named after kIdentifier, so changing it leaves the user's
  // stored data behind.
  const platform::WindowSpec spec{
      std::string(config::kWindowLabel),
      std::string(config::kWindowTitle),
      config::kInitialWidth,
      config::kInitialHeight,
      config::kMinWidth,
      config::kMinHeight,
      std::string(config::kStartUrl),
      (platform::user_data_folder() / identifier / "webkit").string(),
      (platform::user_cache_folder() / identifier / "webkit").string(),
  };
  // An error from running the window ends the process with the same start-failure code.
  if (auto run = platform::run_main_window(spec, context->value(), commands); !run) {
    std::fprintf(stderr, "Erreur au démarrage de l'application KESTOR : %s\n", run.error().c_str());
    return kStartFailure;
  }
  return 0;
}
