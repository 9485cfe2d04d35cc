/*
 * Computes SipHash over a byte string with a 128-bit key and caller-chosen numbers of compression
 * and finalisation rounds. The key is mixed into four state words with the standard initial
 * constants. Each full 8-byte block is absorbed in little-endian order, followed by a last block
 * holding the tail bytes and the length. The finalisation rounds then run, and the four words are
 * folded into the 64-bit result.
 */
#include "lan/siphash.h"

#include <bit>

namespace kestor::lan {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // The block enters v3 before the rounds and v0 after them.
  void absorb(std::uint64_t block, int rounds) {
    v3 ^= block;
    for (int i = 0; i < rounds; ++i)
      round();
    v0 ^= block;
  }
};

// Example: bytes 01 02 load as 0x0201; a count of 0 gives 0.
std::uint64_t load_le(const char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

} // namespace

std::uint64_t siphash(int compression_rounds, int finalization_rounds, SipKey key, std::string_view message) {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
             key.k1 ^ 0x7465646279746573ULL};
  // Example: a 9-byte message absorbs one full block, then a last block with the ninth byte at the
  // bottom and 9 in the top byte; an empty message absorbs only a last block equal to 0.
  const std::size_t full = message.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8)
    s.absorb(load_le(message.data() + i, 8), compression_rounds);
  // The last block carries the remaining bytes and, in its top byte, the
  // message length modulo 256.
  const std::uint64_t last =
      load_le(message.data() + full, message.size() - full) | (std::uint64_t{message.size() & 0xFF} << 56);
  s.absorb(last, compression_rounds);
  // Flipping the low byte of v2 marks the start of finalisation, setting it apart from block
  // absorption.
  s.v2 ^= 0xFF;
  for (int i = 0; i < finalization_rounds; ++i)
    s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace kestor::lan
