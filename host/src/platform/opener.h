#pragma once
// Opening a saved file or an address with the user's default program. The
// target is passed as one argument to the opener, never through a command
// interpreter, so characters such as "&" or ";" in it cannot run commands.
#include <string>

#include "result.h"

namespace kestor::platform {

Status open_with_default_program(const std::string& target);

}  // namespace kestor::platform
