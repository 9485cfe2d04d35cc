#pragma once
// The sharing commands of the command table: the six of the protocol, and the
// deposit of a large snapshot in parts for the start and the push.
#include "commands.h"
#include "lan/wifi_runtime.h"

namespace kestor::lan {

void install_wifi_commands(CommandTable& table, WifiRuntime& runtime);

} // namespace kestor::lan
