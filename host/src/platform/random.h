#pragma once
// The operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace kestor::platform {

// Fills every byte or fails with the system's message.
Status fill_random(std::span<std::uint8_t> bytes);

// `count` random bytes as lower-case hexadecimal (bridge keys, transfer ids).
inline Result<std::string> random_hex(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (auto drawn = fill_random(bytes); !drawn) return Error{drawn.error()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * count);
  for (std::uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

} // namespace kestor::platform
