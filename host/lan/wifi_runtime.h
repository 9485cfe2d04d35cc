#pragma once
// The LAN sharing server: its sharing state behind one exclusive lock, the
// running flag of its accept loop, and the operations behind the six sharing
// commands. Created stopped at start-up.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

#include "config.h"
#include "lan/brake.h"
#include "lan/connection_server.h"
#include "lan/routes.h"
#include "lan/sharing_state.h"
#include "result.h"

namespace kestor::lan {

inline constexpr std::uint16_t kDefaultLanPort = config::kLanDefaultPort;
inline constexpr unsigned kPortTries = 10;
inline constexpr std::string_view kAllInterfaces = "0.0.0.0";
inline constexpr std::string_view kLoopback = "127.0.0.1";

// Hosts whose route reveals the LAN address, most likely first (home and
// phone hotspot routers, then private ranges, then a public address).
inline constexpr std::uint16_t kProbePort = 80;
inline constexpr std::array<std::string_view, 7> kProbeCandidates = {
    "192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1", "10.0.0.1", "172.16.0.1", "8.8.8.8"};

// An IPv4 address a collaborator's device could reach: not loopback, not
// 0.0.0.0, not link-local.
bool usable_lan_address(std::string_view dotted);

std::uint64_t system_clock_ms();

// What the runtime needs from the system; tests replace each part.
struct WifiOptions {
  std::string bind_address{kAllInterfaces};
  std::function<std::optional<std::string>(const char*)> env;
  std::function<std::uint64_t()> now_ms = system_clock_ms;
  // Local address used to reach a host (UDP connect, nothing sent).
  std::function<Result<std::string>(std::string_view, std::uint16_t)> probe;
  StaticFiles files;
  ServerOptions server;
  // Holds the answer of a failed join or sign-in (see FailureBrake); by
  // default a wait that ends early when the runtime goes. Tests record it.
  std::function<void(std::chrono::milliseconds)> hold_answer;
};

// Request bodies parsed at once; further requests wait for a place, so that
// a burst of large bodies costs a few parses' memory, not one each.
inline constexpr std::ptrdiff_t kParallelBodyParses = 4;

// The system's services: 0.0.0.0, LOCALAPPDATA, the real probe, the embedded
// client then "../dist" relative to the working directory.
WifiOptions system_wifi_options();

class WifiRuntime {
public:
  WifiRuntime();
  explicit WifiRuntime(WifiOptions options);
  ~WifiRuntime();

  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  // Test harness only: listen on 127.0.0.1 and report it as the address, so
  // that no test ever reaches the server through another interface; all
  // clients then share one address, so its connection cap is the total.
  void restrict_to_loopback();

  // demarrer_serveur_wifi: the status object with `actif` true.
  Result<nlohmann::json> start(std::uint16_t port, std::string_view snapshot_json);
  // arreter_serveur_wifi: the accept loop ends at its next check.
  void stop();
  // etat_serveur_wifi
  nlohmann::json status();
  // maj_snapshot_wifi: {ok, revision}
  Result<nlohmann::json> push_snapshot(std::string_view snapshot_json);
  // tirer_mutations_wifi
  nlohmann::json pull();
  // revoquer_session_wifi
  void revoke(std::string_view token);

  bool running() const { return server_.running(); }

  // One connection: API answers are decided with the state locked and
  // written once the lock is released; static files, OPTIONS and refused
  // methods without the lock.
  void serve(Stream& stream);

  // For tests: the lock and what it guards.
  std::mutex& mutex() { return mutex_; }
  SharingState& state() { return state_; }
  std::optional<std::filesystem::path> state_file_path();

private:
  void read_state_file_locked();
  void save_state_file_locked();
  std::string probe_lan_address() const;
  Response api_response(const Request& request, const std::string& client);
  void hold(std::chrono::milliseconds duration);

  WifiOptions options_;
  std::mutex mutex_;
  SharingState state_;
  SnapshotCache cache_;
  FailureBrake brake_;
  std::counting_semaphore<kParallelBodyParses> parses_{kParallelBodyParses};
  // Wakes held answers when the runtime goes.
  std::mutex hold_mutex_;
  std::condition_variable hold_ended_;
  bool closing_ = false;
  // Declared last: stopped, with its threads joined, before the state goes.
  ConnectionServer server_;
};

} // namespace kestor::lan
