#pragma once
#include <string>
#include <string_view>

#include "result.h"

namespace kestor {

std::string base64_encode(std::string_view bytes);

// Standard alphabet only. Decoding stops at the first "="; any other character,
// white space and line breaks included, is refused with "Caractère base64 invalide".
Result<std::string> base64_decode_strict(std::string_view text);

}  // namespace kestor
