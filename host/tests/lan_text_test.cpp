// Text rules of the sharing routes: trimming, identifiers, character counts,
// secret comparison and time stamps.
#include "lan/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lan/json_fields.h"
#include "platform/text.h"

namespace kestor::lan {
namespace {

// Each row shows both halves of the key. Unicode spaces such as U+00A0, U+3000 and U+2003 are
// trimmed at both ends while inner runs stay. Letters are fully lower-cased: a closing capital
// sigma becomes the final form ς, and İ (two UTF-8 bytes) becomes i plus U+0307 (three bytes), so
// a key can be longer than its input.
TEST(LanText, IdentifierKeyTrimsUnicodeSpaceAndLowersUnicode) {
  struct Row {
    const char* name;
    std::string given;
    std::string key;
  };
  const std::vector<Row> rows = {
      {"ascii", "  Awa\t\r\n", "awa"},
      {"no-break and ideographic spaces", "\u00A0\u3000Moussa\u2003", "moussa"},
      {"accented capitals", "ÉLODIE ÇA", "élodie ça"},
      {"inner spaces kept", " Jean  Paul ", "jean  paul"},
      {"greek with final sigma", "ΟΔΥΣΣΕΥΣ", "οδυσσευς"},
      {"cyrillic", "ОЛЕГ", "олег"},
      {"dotted capital I", "İBRAHIM", "i\u0307brahim"},
      {"only spaces", " \u00A0 ", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(identifier_key(row.given), row.key);
  }
}

TEST(LanText, FirstCharactersCountsCharactersNotBytes) {
  const std::string accented = [] {
    std::string s;
    for (int i = 0; i < 100; ++i)
      s += "é";
    return s;
  }();
  // Each é is two UTF-8 bytes, so the first 80 characters of a run of 100 é come to 160 bytes.
  EXPECT_EQ(first_characters(accented, 80).size(), 160u);
  EXPECT_EQ(first_characters(std::string(100, 'x'), 80), std::string(80, 'x'));
  // The 11 characters are the nine letters of the word, the space and the emoji. The emoji's four
  // bytes count as one character and are kept whole.
  EXPECT_EQ(first_characters("Téléphone 📱 de Awa", 11), "Téléphone 📱");
  EXPECT_EQ(first_characters("court", 80), "court");
}

TEST(LanText, ConstantTimeEqualNeedsSameLengthAndNonEmpty) {
  EXPECT_TRUE(constant_time_equal("abc123", "abc123"));
  EXPECT_FALSE(constant_time_equal("abc124", "abc123"));
  EXPECT_FALSE(constant_time_equal("ABC123", "abc123"));
  EXPECT_FALSE(constant_time_equal("abc12", "abc123"));
  // Two empty strings are equal, yet the comparison is false, so an empty secret never matches
  // anything.
  EXPECT_FALSE(constant_time_equal("", ""));
  EXPECT_FALSE(constant_time_equal("", "abc"));
}

TEST(LanText, IsoUtcHasMillisecondsAndZ) {
  EXPECT_EQ(iso_utc(0), "1970-01-01T00:00:00.000Z");
  // 951782400007 milliseconds falls on the leap day of 2000 plus 7 ms, which is written as three
  // zero-padded digits.
  EXPECT_EQ(iso_utc(951782400007), "2000-02-29T00:00:00.007Z");
  EXPECT_EQ(iso_utc(1798000000000), "2026-12-23T04:26:40.000Z");
  EXPECT_EQ(iso_utc(4102444799999), "2099-12-31T23:59:59.999Z");
}

// Depth counts open braces and brackets, so an object holding an array reaches 2 and fails a limit
// of 1. Brackets inside a string are not counted, even after an escaped quote, and text with no
// brackets at all stays within a limit of 0.
TEST(LanText, NestingCountsBracketsOutsideStrings) {
  struct Row {
    std::string text;
    int limit;
    bool within;
  };
  const std::vector<Row> rows = {
      {"{}", 1, true},
      {"{\"a\":[]}", 1, false},
      {"{\"a\":[]}", 2, true},
      {"{\"a\":\"[[[[\"}", 1, true},
      {"{\"a\":\"\\\"[[\"}", 1, true}, // escaped quote inside the string
      {"[[1],[2],[3]]", 2, true},
      {"not json", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(nesting_within(row.text, row.limit), row.within);
  }
}

} // namespace
} // namespace kestor::lan
