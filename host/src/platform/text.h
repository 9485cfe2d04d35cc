#pragma once
// Unicode text operations that need the system's character tables.
#include <string>
#include <string_view>

namespace kestor::platform {

// Lower case of a valid UTF-8 text, character by character (the system's
// simple case mapping), plus the two rules that change a character's length
// or depend on its neighbours: "İ" becomes "i̇" and a final "Σ" becomes "ς".
std::string unicode_lower(std::string_view utf8);

} // namespace kestor::platform
