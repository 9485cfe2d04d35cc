#pragma once
// The operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>
#include <span>

#include "result.h"

namespace kestor::platform {

// Fills every byte or fails with the system's message.
Status fill_random(std::span<std::uint8_t> bytes);

} // namespace kestor::platform
