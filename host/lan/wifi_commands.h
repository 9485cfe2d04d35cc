#pragma once
// The six sharing commands of the command table.
#include "commands.h"
#include "lan/wifi_runtime.h"

namespace kestor::lan {

void install_wifi_commands(CommandTable& table, WifiRuntime& runtime);

} // namespace kestor::lan
