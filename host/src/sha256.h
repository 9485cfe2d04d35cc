/*
 * Declares SHA-256 of a byte string, returned as 32 raw bytes.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kestor {

std::array<std::uint8_t, 32> sha256(std::string_view data);

}  // namespace kestor
