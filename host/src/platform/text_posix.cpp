#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace kestor::platform {

namespace {

constexpr char32_t kCapitalIWithDot = 0x130;
constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;
constexpr char32_t kCombiningDotAbove = 0x307;

// C.UTF-8 is built into glibc: its tables cover the whole of Unicode,
// whatever locale the process runs in.
locale_t unicode_locale() {
  // The function-local static is created once, on first use, even when several threads call; the
  // shown code never frees it.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

std::vector<char32_t> decode(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(utf8[k]); };
    const std::uint8_t lead = byte(i);
    // The lead byte fixes the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is taken as one byte, whose value is the lead byte
    // itself.
    if (i + length > utf8.size()) length = 1;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k)
      c = (c << 6) | (byte(i + k) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

// Writes one to four bytes, by the range the code point falls in.
void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_letter(char32_t c, locale_t locale) {
  return locale != static_cast<locale_t>(0) && iswalpha_l(static_cast<wint_t>(c), locale);
}

} // namespace

std::string unicode_lower(std::string_view utf8) {
  const locale_t locale = unicode_locale();
  const std::vector<char32_t> chars = decode(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c < 0x80) {
      // ASCII is lowered by arithmetic, without the locale.
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      continue;
    }
    if (c == kCapitalIWithDot) {
      out += 'i';
      encode(kCombiningDotAbove, out);
      continue;
    }
    // A sigma is final when a letter precedes it and no letter follows, that is, at the end of the
    // text or before a space or punctuation.
    if (c == kCapitalSigma && i > 0 && is_letter(chars[i - 1], locale) &&
        (i + 1 == chars.size() || !is_letter(chars[i + 1], locale))) {
      encode(kFinalSigma, out);
      continue;
    }
    const char32_t lower =
        locale == static_cast<locale_t>(0) ? c : static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
    encode(lower, out);
  }
  return out;
}

} // namespace kestor::platform
