#pragma once
// Reading the loosely typed records the owner's device sends (accounts,
// invitations, sessions, module records): a missing key and a value of
// another type are treated alike, as the protocol's rules ask.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestor::lan {

using nlohmann::json;

// The value under `key` when `object` is an object that has it.
inline const json* field(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline std::optional<std::string_view> text_field(const json& object, std::string_view key) {
  const json* value = field(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

inline std::string text_or(const json& object, std::string_view key, std::string_view fallback = "") {
  return std::string(text_field(object, key).value_or(fallback));
}

// Only the boolean true counts.
inline bool is_true(const json& object, std::string_view key) {
  const json* value = field(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

// A whole number from 0 up; the parser keeps non-negative integers unsigned,
// values built in code may be signed.
inline std::optional<std::uint64_t> as_unsigned(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

inline std::optional<std::uint64_t> unsigned_field(const json& object, std::string_view key) {
  const json* value = field(object, key);
  return value ? as_unsigned(*value) : std::nullopt;
}

// Deepest nesting of arrays and objects accepted from outside. Records are
// flat; the parser copes with any depth, but copying and serialising recurse
// once per level, so a deeper document could overflow a thread's stack.
inline constexpr int kMaxJsonDepth = 64;

// Whether the arrays and objects of a JSON text nest at most `limit` deep
// (brackets inside strings do not count). Says nothing about validity.
inline bool nesting_within(std::string_view text, int limit = kMaxJsonDepth) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Most arrays, objects and further elements a request body may hold. A
// body is one mutation or one sign-in, a few dozen values; without a bound,
// 4 MiB of "[]," would build over a million nodes (about 180 MB) before any
// check could refuse it.
inline constexpr std::size_t kMaxJsonElements = 20000;

// Whether a JSON text opens at most `limit` arrays or objects and separates
// at most `limit` elements, outside strings: a bound on the nodes a parse
// builds. Says nothing about validity.
inline bool elements_within(std::string_view text, std::size_t limit = kMaxJsonElements) {
  std::size_t count = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if ((c == '[' || c == '{' || c == ',') && ++count > limit) {
      return false;
    }
  }
  return true;
}

// A JSON text whose escapes of lone UTF-16 surrogates (half a pair, which
// JavaScript strings may hold and JSON.stringify writes out as an escape of
// D800 to DFFF) are replaced by the escape of FFFD, the replacement character: the reader refuses them,
// and one such character in a record must not stop the whole snapshot.
// Nothing when there is none, which is the usual case: no copy is made.
inline std::optional<std::string> without_lone_surrogates(std::string_view text) {
  const auto unit_at = [&](std::size_t i) -> int { // the code unit of "\uXXXX" at i, or -1
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  std::optional<std::string> out;
  std::size_t copied = 0; // text[0, copied) is already in out
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    const int unit = unit_at(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      ++i; // the escaped character
      continue;
    }
    if (unit <= 0xDBFF) {
      const int next = unit_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        i += 11; // a whole pair
        continue;
      }
    }
    if (!out) out.emplace().reserve(text.size());
    out->append(text.substr(copied, i - copied)).append("\\ufffd");
    copied = i + 6;
    i += 5;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

// Compact, keys in ascending byte order (nlohmann's objects are std::maps).
// Texts are valid UTF-8 by construction; a stray invalid byte would be
// replaced rather than abort an answer.
inline std::string to_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace kestor::lan
