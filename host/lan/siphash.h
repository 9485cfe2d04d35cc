#pragma once
// SipHash with a 128-bit key and a 64-bit output. The session tokens use the
// 1-3 variant (one compression round per block, three finalisation rounds);
// 2-4 is the original variant, kept to check the shared code against its
// reference vectors.
#include <cstdint>
#include <string_view>

namespace kestor::lan {

struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

std::uint64_t siphash(int compression_rounds, int finalization_rounds, SipKey key, std::string_view message);

inline std::uint64_t siphash13(SipKey key, std::string_view message) {
  return siphash(1, 3, key, message);
}

inline std::uint64_t siphash24(SipKey key, std::string_view message) {
  return siphash(2, 4, key, message);
}

} // namespace kestor::lan
