/*
 * UTF-8 text helpers for the sharing routes: trimming Unicode white space, lower-casing
 * identifiers for comparison, cutting a text to a number of characters, comparing secrets without
 * stopping at the first difference, and formatting milliseconds as an ISO 8601 UTC time stamp.
 * decode_at reads one character at a time without validating it. civil_from_days turns a day count
 * into a Gregorian date.
 */
#include "lan/text.h"

#include <array>
#include <cstdio>

#include "platform/text.h"

namespace kestor::lan {

namespace {

// Code points of the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The character that starts at `at` and its byte length.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The length comes from the lead byte alone. A sequence that would run past the end is read as a
  // single byte, so the loop below never reads beyond the text.
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return c;
}

// Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Shifts the epoch so years start in March, putting leap days at the end of the year. Example:
  // day 0 gives era 4, day of era 135080, year of era 369, day of year 306, month 1, day 1, and
  // year 369 + 1600 + 1 = 1970.
  days += 719468;
  // Rounds the era towards negative infinity for dates before 0000-03-01.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::string_view trim(std::string_view utf8) {
  std::size_t length = 0;
  while (!utf8.empty() && is_white_space(decode_at(utf8, 0, length)))
    utf8.remove_prefix(length);
  while (!utf8.empty()) {
    // Steps back over continuation bytes to the lead byte of the last character before decoding
    // it.
    std::size_t start = utf8.size() - 1;
    while (start > 0 && is_continuation(utf8[start]))
      --start;
    if (!is_white_space(decode_at(utf8, start, length))) break;
    utf8.remove_suffix(utf8.size() - start);
  }
  return utf8;
}

std::string identifier_key(std::string_view utf8) {
  return platform::unicode_lower(trim(utf8));
}

std::string first_characters(std::string_view utf8, std::size_t count) {
  std::size_t end = 0;
  // Each step moves past one lead byte and its continuation bytes. Example: count 2 on "aéb" stops
  // after byte 3 and returns "aé"; count 0 returns an empty text.
  for (std::size_t seen = 0; end < utf8.size() && seen < count; ++seen) {
    ++end;
    while (end < utf8.size() && is_continuation(utf8[end]))
      ++end;
  }
  return std::string(utf8.substr(0, end));
}

bool constant_time_equal(std::string_view given, std::string_view stored) {
  // Lengths are compared before the loop, so only the position of a difference is hidden, not the
  // length.
  if (given.empty() || given.size() != stored.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ stored[i]);
  }
  // volatile keeps the compiler from turning the loop into an early exit.
  volatile unsigned char result = difference;
  return result == 0;
}

std::string iso_utc(std::uint64_t unix_ms) {
  constexpr std::uint64_t kMsPerDay = 86400000;
  // Example: 90061001 ms is day 1 plus 3661001 ms, which gives 1970-01-02T01:01:01.001Z.
  const std::uint64_t in_day = unix_ms % kMsPerDay;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(static_cast<std::int64_t>(unix_ms / kMsPerDay), year, month, day);
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<long long>(year), month,
                day, static_cast<unsigned>(in_day / 3600000), static_cast<unsigned>(in_day / 60000 % 60),
                static_cast<unsigned>(in_day / 1000 % 60), static_cast<unsigned>(in_day % 1000));
  return text.data();
}

} // namespace kestor::lan
