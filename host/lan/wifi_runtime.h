#pragma once
// State of the LAN sharing server, shared by the sharing commands and the
// server's threads. Created stopped at start-up.
#include <atomic>
#include <mutex>
#include <string>

#include "config.h"

namespace kestor::lan {

struct SharingState {
  std::string ip{config::kLanInitialAddress};
  int port = config::kLanDefaultPort;
};

class WifiRuntime {
 public:
  bool running() const { return running_.load(); }

  // Every reader and writer of the sharing state holds this lock.
  std::mutex& mutex() { return mutex_; }
  SharingState& state() { return state_; }

 private:
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  SharingState state_;
};

}  // namespace kestor::lan
