#pragma once
// Compiled-in application configuration: there is no command line and no
// configuration file.
#include <string_view>

namespace kestor::config {

inline constexpr std::string_view kProductName = "KESTOR Plumora";
inline constexpr std::string_view kVersion = "1.0.1";
inline constexpr std::string_view kIdentifier = "com.kestor.plumora";
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowContent = "index.html";
inline constexpr std::string_view kWindowTitle = "KESTOR Plumora";
inline constexpr int kInitialWidth = 1200;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinWidth = 360;
inline constexpr int kMinHeight = 560;

// The window's storage is keyed by scheme + host: changing either orphans the
// user's IndexedDB and localStorage.
inline constexpr std::string_view kScheme = "kestor";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kStartUrl = "kestor://app/index.html";

// Content security policy of every HTML document served into the window. The
// hashes of the injected bridge scripts are added to script-src at start.
// Scripts come only from the client's own files (the PDF engine and its fonts
// included, loaded by import()): no eval, no inline, data: or blob: script.
// Inline styles stay: the print page carries its own style attributes.
// Images and fonts also come as data: and blob: URLs (logos, signatures, QR
// codes); frames hold the application's own documents (srcdoc, blob). The
// bridge is a message handler, not a network call, so the page connects only
// to its own origin.
inline constexpr std::string_view kCspDefaultSrc = "'self'";
inline constexpr std::string_view kCspScriptSrc = "'self'";
inline constexpr std::string_view kCspStyleSrc = "'self' 'unsafe-inline'";
inline constexpr std::string_view kCspImgSrc = "'self' data: blob:";
inline constexpr std::string_view kCspFontSrc = "'self' data:";
inline constexpr std::string_view kCspConnectSrc = "'self'";
inline constexpr std::string_view kCspFrameSrc = "'self' blob:";

// The page the LAN server serves to collaborators' browsers: the window's
// policy without bridge hashes (a phone has no bridge), and never inside
// another site's frame.
inline constexpr std::string_view kLanPagePolicy =
    "default-src 'self'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "style-src 'self' 'unsafe-inline'; frame-src 'self' blob:; script-src 'self'; frame-ancestors 'none'";

// Files produced by the application.
inline constexpr std::string_view kDefaultFolderName = "KESTOR";
inline constexpr std::string_view kDefaultFileName = "document-kestor.pdf";

// The only external addresses the host opens: WhatsApp's click-to-chat links.
inline constexpr std::string_view kWhatsAppPrefix = "https://wa.me/";

// LAN sharing server defaults, reported while stopped.
inline constexpr std::string_view kLanInitialAddress = "127.0.0.1";
inline constexpr int kLanDefaultPort = 47820;

}  // namespace kestor::config
