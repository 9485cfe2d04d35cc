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
inline constexpr std::string_view kCspDefaultSrc = "'self' 'unsafe-inline' 'unsafe-eval' data: blob:";
inline constexpr std::string_view kCspImgSrc = "'self' data: blob:";
inline constexpr std::string_view kCspFontSrc = "'self' data:";
inline constexpr std::string_view kCspConnectSrc =
    "'self' ipc: http://ipc.localhost https://ipc.localhost http://asset.localhost https://asset.localhost "
    "http://127.0.0.1:* http://localhost:*";

// Files produced by the application.
inline constexpr std::string_view kDefaultFolderName = "KESTOR";
inline constexpr std::string_view kDefaultFileName = "document-kestor.pdf";

// The only external addresses the host opens: WhatsApp's click-to-chat links.
inline constexpr std::string_view kWhatsAppPrefix = "https://wa.me/";

// LAN sharing server defaults, reported while stopped.
inline constexpr std::string_view kLanInitialAddress = "127.0.0.1";
inline constexpr int kLanDefaultPort = 47820;

}  // namespace kestor::config
