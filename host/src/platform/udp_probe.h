#pragma once
// Which local address the system would use to reach a host: a UDP socket
// bound to 0.0.0.0:0 is connected to it and its own address read back. A UDP
// connect only picks a route; no datagram leaves the machine.
#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace kestor::platform {

// Dotted decimal local address, or the system's message.
Result<std::string> udp_local_address(std::string_view ipv4, std::uint16_t port);

} // namespace kestor::platform
