/*
 * Builds the content security policy text from the compiled-in source lists. It appends to
 * script-src one sha256 hash source per injected script, so exactly those script texts may run.
 */
#include "csp.h"

#include "base64.h"
#include "config.h"
#include "sha256.h"

namespace kestor {

std::string script_hash_source(std::string_view script) {
  const auto digest = sha256(script);
  // The raw digest bytes, not a hex form, are base64-encoded, as CSP hash sources expect.
  return "'sha256-" + base64_encode({reinterpret_cast<const char*>(digest.data()), digest.size()}) + "'";
}

std::string content_security_policy(std::span<const std::string> injected_scripts) {
  std::string script_src(config::kCspScriptSrc);
  for (const std::string& script : injected_scripts) script_src += " " + script_hash_source(script);
  std::string policy;
  policy += "default-src " + std::string(config::kCspDefaultSrc) + "; ";
  policy += "img-src " + std::string(config::kCspImgSrc) + "; ";
  policy += "font-src " + std::string(config::kCspFontSrc) + "; ";
  policy += "connect-src " + std::string(config::kCspConnectSrc) + "; ";
  policy += "style-src " + std::string(config::kCspStyleSrc) + "; ";
  policy += "frame-src " + std::string(config::kCspFrameSrc) + "; ";
  // script-src comes last, so the policy has no trailing semicolon.
  policy += "script-src " + script_src;
  return policy;
}

}  // namespace kestor
