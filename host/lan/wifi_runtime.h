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
#include <map>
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
  // Names of the reserved ".test" domain (never resolved by real DNS) are
  // then accepted as Host, so that a browser can see the page as an insecure
  // origin, as a phone sees the LAN address.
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
  // The state file's text, taken under the lock and written after it is
  // released: a disk that is slow to sync must not hold up the owner's
  // commands. Numbered, so that an earlier state never replaces a later one.
  struct StateSave {
    std::filesystem::path path;
    std::string text;
    std::uint64_t sequence = 0;
  };
  void read_state_file_locked();
  std::optional<StateSave> take_state_save_locked();
  void write_state_save(const std::optional<StateSave>& save);
  // One sign-in per account at a time, first come first served: the held
  // answer of a failure keeps the account's turn, so parallel connections
  // do not multiply the guesses per account.
  bool take_turn(const std::string& key);
  void end_turn(const std::string& key);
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
  struct Turns {
    std::uint64_t next = 0;    // tickets handed out
    std::uint64_t serving = 0; // the ticket whose turn it is
  };
  std::map<std::string, Turns> turns_; // under hold_mutex_, only accounts being tried
  std::mutex file_mutex_;              // writing the state file
  std::uint64_t saves_taken_ = 0;      // under mutex_
  std::uint64_t saves_written_ = 0;    // under file_mutex_
  bool test_names_allowed_ = false;
  // Declared last: stopped, with its threads joined, before the state goes.
  ConnectionServer server_;
};

} // namespace kestor::lan
