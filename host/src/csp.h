#pragma once
#include <span>
#include <string>

namespace kestor {

// "'sha256-…'" source expression of a script's exact text.
std::string script_hash_source(std::string_view script);

// The policy sent with every HTML answer. The hashes of the scripts the host
// injects are added to script-src.
std::string content_security_policy(std::span<const std::string> injected_scripts);

}  // namespace kestor
