#pragma once
// Text rules shared by the sharing routes: trimming, identifier matching,
// character counts, secret comparison and time stamps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestor::lan {

// Without the Unicode white space (White_Space property) at both ends.
std::string_view trim(std::string_view utf8);

// The form in which identifiers are compared: trimmed, then Unicode lower case.
std::string identifier_key(std::string_view utf8);

// The first `count` characters (not bytes) of a valid UTF-8 text.
std::string first_characters(std::string_view utf8, std::size_t count);

// Compares a secret received from the network with a stored one. Time does
// not depend on where they differ; different lengths and an empty `given`
// never match.
bool constant_time_equal(std::string_view given, std::string_view stored);

// "2026-11-28T05:30:00.000Z" for milliseconds since 1970.
std::string iso_utc(std::uint64_t unix_ms);

} // namespace kestor::lan
