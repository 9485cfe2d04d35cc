/*
 * Checks the client files embedded in the host. Every icon and the page's own files are present
 * and decompress, and the page holds its expected text and a tight policy. serve_asset falls back
 * through its lookup chain, content types follow the file ending, and sha256 meets known digests.
 * HTML answers carry a policy that admits the injected bridge script by its hash. Most tests share
 * one context built once by context(); FallbackChain builds its own table from freshly compressed
 * one-letter bodies, so the body shows which entry was served.
 */
#include "assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <regex>

#include "app.h"
#include "csp.h"
#include "sha256.h"

namespace {

// The 56 icon names the client expects. EveryIconIsServedAsSvg checks this count and also the
// count of /icones/ paths in the table, so an icon added or removed on either side fails it.
const char* const kIcons[] = {
    "accueil", "aide", "ajouter", "alerte", "annuler", "apercu", "archive", "balance", "banque", "billet",
    "bouton-plus", "cadenas", "calendrier", "camion", "carte", "categorie", "certificat", "check", "chevron-bas",
    "chevron-droite", "chevron-gauche", "cle", "client", "cloche", "code-qr", "colis", "compte", "copier",
    "corbeille", "crayon", "dashboard", "deconnexion", "diplome", "document", "dossier", "entrepot", "equipe",
    "exporter", "facture", "fermer", "filtre", "formation", "horloge", "importer", "imprimer", "info",
    "inventaire", "journal", "liste", "menu", "mode-clair", "mode-sombre", "paiement", "parametres", "partage",
    "recherche"};

// Writes each digest byte as two lowercase hex digits, high nibble first, so a 32-byte digest
// gives 64 characters; the byte 0x3c becomes "3c".
std::string hex(const std::array<std::uint8_t, 32>& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

const kestor::AppContext& context() {
  // Built on first use and shared by every test that calls context(). value() on a failed build
  // throws std::bad_variant_access, so a broken context fails the first test that needs it.
  static const kestor::AppContext ctx = kestor::build_context("/window-bridge.js").value();
  return ctx;
}

}  // namespace

TEST(ClientAssets, EveryIconIsServedAsSvg) {
  ASSERT_EQ(std::size(kIcons), 56u);
  for (const char* icon : kIcons) {
    const std::string path = std::string("/icones/") + icon + ".svg";
    SCOPED_TRACE(path);
    auto answer = kestor::serve_asset(context(), path);
    EXPECT_EQ(answer.path, path);
    EXPECT_EQ(answer.content_type, "image/svg+xml");
    EXPECT_NE(answer.body.find("<svg"), std::string::npos);
    // Only HTML answers carry a Content-Security-Policy; an SVG answer leaves it empty.
    EXPECT_TRUE(answer.content_security_policy.empty());
  }
  int icons = 0;
  // Each bool adds 0 or 1, counting the table's paths under /icones/.
  for (auto p : kestor::client_assets().paths()) icons += p.starts_with("/icones/");
  EXPECT_EQ(icons, 56);
}

TEST(ClientAssets, TableHoldsThePageAndItsFiles) {
  const auto& table = kestor::client_assets();
  for (const char* path : {"/index.html", "/favicon.svg", "/icon-256.png", "/icon-512.png"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(table.contains(path));
  }
  int logos = 0, pdf_engine = 0, fonts = 0;
  for (auto path : table.paths()) {
    SCOPED_TRACE(std::string(path));
    EXPECT_TRUE(path.starts_with("/"));
    // An entry that is listed but whose stored bytes cannot be read back fails here, not just a
    // missing one.
    EXPECT_TRUE(table.read(path).has_value()) << "does not decompress";
    if (path.starts_with("/assets/")) EXPECT_TRUE(path.ends_with(".js") || path.ends_with(".css"));
    logos += path.starts_with("/medias/logos/");
    // The PDF engine and its fonts ship as pieces of their own, fetched on the first document.
    pdf_engine += path.starts_with("/assets/pdfmake-") && path.ends_with(".js");
    fonts += path.starts_with("/assets/vfs_fonts-") && path.ends_with(".js");
  }
  EXPECT_EQ(logos, 2);
  EXPECT_EQ(pdf_engine, 1);
  EXPECT_EQ(fonts, 1);
  // Bytes 1 to 3 of a PNG file are the letters PNG of its signature, so this checks that the
  // decompressed icon really is a PNG.
  EXPECT_EQ(table.read("/icon-512.png")->substr(1, 3), "PNG");

  const std::string page = *table.read("/index.html");
  for (const char* needle :
       {"lang=\"fr\"", "data-theme=\"clair\"", "content=\"#1D3F91\"", "<div id=\"root\"></div>",
        "<title>KESTOR Plumora — Application hors ligne KESTOR</title>",
        "Pilotez hors ligne votre poulailler semi-industriel (poulets de chair et poules pondeuses) : ventes marchés "
        "et alvéoles d'œufs, suivi bandes et ponte, stocks aliments/vaccins, partenaires et caisse.",
        "connect-src 'self';", "script-src 'self'\""}) {
    SCOPED_TRACE(needle);
    EXPECT_NE(page.find(needle), std::string::npos);
  }
  // The page's own policy opens nothing the header closes: no eval, no
  // connection to other local ports.
  for (const char* loose : {"unsafe-eval", "localhost", "127.0.0.1", "ws:"}) {
    SCOPED_TRACE(loose);
    EXPECT_EQ(page.find(loose), std::string::npos);
  }
  // The page refers to its script and style sheet relatively, and both exist.
  const std::regex ref(R"((src|href)="\./(assets/[^"]+))");
  int refs = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), ref), end; it != end; ++it, ++refs) {
    EXPECT_TRUE(table.contains("/" + (*it)[2].str())) << (*it)[2].str();
  }
  // A missing reference, or a third relative one, changes this count.
  EXPECT_EQ(refs, 2);
}

TEST(ServeAsset, FallbackChain) {
  // Each body is one letter compressed with Brotli at quality 11 and a 22-bit window, so the
  // served body names the entry that answered.
  std::vector<std::string> packed;
  for (std::string_view text : {"A", "B", "C", "D"}) {
    // size starts at the worst-case bound, and BrotliEncoderCompress overwrites it with the bytes
    // actually written, which resize then keeps.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    packed.push_back(std::move(out));
  }
  const auto file = [&packed](std::string_view path, std::size_t i) {
    // The entries point into packed, which must outlive table and ctx.
    return kestor::EmbeddedFile{path, reinterpret_cast<const unsigned char*>(packed[i].data()), packed[i].size(), 1};
  };
  const kestor::EmbeddedFile files[] = {file("/index.html", 0), file("/aide.html", 1), file("/guide/index.html", 2),
                                        file("/aide", 3)};
  kestor::AssetTable table(files);
  kestor::AppContext ctx;
  // ctx only borrows the table through this pointer.
  ctx.assets = &table;
  ctx.content_security_policy = "default-src 'self'";
  struct Row {
    const char* path;
    const char* served;
    const char* body;
  };
  // The rows trace the lookup. An exact entry wins even when a .html twin exists (/aide gives D,
  // not B), and a directory path takes its index.html (/guide gives C). The root and any unknown
  // path, even one with a file ending, fall back to /index.html with status 200.
  const Row rows[] = {
      {"/aide", "/aide", "D"},
      {"/aide.html", "/aide.html", "B"},
      {"/guide", "/guide/index.html", "C"},
      {"/rejoindre-equipe", "/index.html", "A"},
      {"/", "/index.html", "A"},
      {"/module/ventes", "/index.html", "A"},
      {"/inexistant.png", "/index.html", "A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto answer = kestor::serve_asset(ctx, row.path);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.path, row.served);
    EXPECT_EQ(answer.body, row.body);
  }
  // The content type follows the served path's ending, and /aide has none.
  EXPECT_EQ(kestor::serve_asset(ctx, "/aide").content_type, "application/octet-stream");
  // /guide is answered with an HTML file, so it carries the context's policy exactly as set.
  EXPECT_EQ(kestor::serve_asset(ctx, "/guide").content_security_policy, "default-src 'self'");
}

TEST(ContentType, ByEnding) {
  struct Row {
    const char* path;
    const char* type;
  };
  // Endings match regardless of case (/A.HTML, /a.JPEG), and text types add charset=utf-8. A path
  // with no known dotted ending, such as "js" or "/", gets application/octet-stream.
  const Row rows[] = {
      {"/index.html", "text/html; charset=utf-8"},   {"/A.HTML", "text/html; charset=utf-8"},
      {"/a.js", "application/javascript; charset=utf-8"}, {"/a.mjs", "application/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},          {"/icones/recherche.svg", "image/svg+xml"},
      {"/a.png", "image/png"},                        {"/a.jpg", "image/jpeg"},
      {"/a.JPEG", "image/jpeg"},                      {"/a.json", "application/json; charset=utf-8"},
      {"/f.woff2", "font/woff2"},                     {"/favicon.ico", "image/x-icon"},
      {"/a.txt", "application/octet-stream"},         {"js", "application/octet-stream"},
      {"/", "application/octet-stream"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(kestor::content_type_for(row.path), row.type);
  }
}

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(hex(kestor::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(kestor::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(kestor::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(kestor::sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Lengths around the padding boundaries.
  const std::pair<std::size_t, const char*> padded[] = {
      {55, "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {56, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {63, "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {64, "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {65, "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"}};
  for (const auto& [n, digest] : padded) {
    SCOPED_TRACE(n);
    EXPECT_EQ(hex(kestor::sha256(std::string(n, 'x'))), digest);
  }
}

TEST(ContentSecurityPolicy, HtmlAnswersCarryThePolicyWithBridgeHashes) {
  // A hash source is the base64 of the script's SHA-256 digest, prefixed with sha256- and wrapped
  // in single quotes, as CSP expects.
  EXPECT_EQ(kestor::script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // A client route with no file of its own is served index.html, whose answer gets the full
  // policy.
  auto answer = kestor::serve_asset(context(), "/rejoindre-equipe");
  EXPECT_EQ(answer.path, "/index.html");
  EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
  const std::string& csp = answer.content_security_policy;
  ASSERT_EQ(context().injected_scripts.size(), 1u);
  // Scripts only from the client's files and the hashed bridge: no eval, no
  // inline, data: or blob: script; connections only to the page's origin.
  EXPECT_EQ(csp,
            "default-src 'self'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
            "style-src 'self' 'unsafe-inline'; frame-src 'self' blob:; script-src 'self' " +
                kestor::script_hash_source(context().injected_scripts[0]));
  EXPECT_NE(context().injected_scripts[0].find("kestorBridge"), std::string::npos);
}
