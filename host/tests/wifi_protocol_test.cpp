// The LAN sharing protocol over real sockets on 127.0.0.1: routing, the
// client's files with the page marker, exact answers, and which requests
// wait for the sharing state's lock.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "assets.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

using namespace std::chrono_literals;

// Content type expected on every HTML answer; answers are compared byte for byte, so the charset
// spelling must match exactly.
constexpr std::string_view kHtml = "text/html; charset=utf-8";
// The exact tag the server is expected to add to the served page, one copy in front of each
// "</head>"; expected page bodies are built with it.
constexpr std::string_view kMarker = "<meta name=\"kestor-wifi-host\" content=\"1\" />";

// Parent folders are created first so nested paths such as extra/donnees.json can be written;
// binary mode keeps bytes like \xFF unchanged.
void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Builds the expected page the way the server marks it. After each insert the search restarts past
// the marker plus the 7 characters of "</head>", so the same tag is never found twice. Example:
// "<head></head>" finds the tag at 6, inserts the marker there, and the next search starts beyond
// the end, so the loop stops.
std::string marked(std::string page) {
  for (std::size_t at = page.find("</head>"); at != std::string::npos;
       at = page.find("</head>", at + kMarker.size() + 7)) {
    page.insert(at, kMarker);
  }
  return page;
}

// Expected body of every route that falls back to the page: the embedded index.html with the
// marker added. value() throws if the asset is absent, which fails the test.
std::string embedded_page() {
  return marked(client_assets().read("/index.html").value());
}

// The first embedded script: the client's own bundle.
std::string embedded_script() {
  // Takes the first path in the order paths() lists them; an empty string means there is none, and
  // the test rejects that with ASSERT_FALSE.
  for (std::string_view path : client_assets().paths()) {
    if (path.ends_with(".js")) return std::string(path);
  }
  return {};
}

// Reuses the WifiServerTest fixture's start, send and request helpers unchanged.
class WifiProtocolTest : public WifiServerTest {};

TEST_F(WifiProtocolTest, RoutingGivesExactAnswers) {
  start();
  const std::string page = embedded_page();
  const std::string script = embedded_script();
  ASSERT_FALSE(script.empty());
  // The script's raw bytes: scripts are expected to be served as stored, with no marker.
  const std::string script_bytes = client_assets().read(script).value();
  // Expected /api/wifi/info body as exact bytes: compact, with keys in byte order, the form the
  // last test checks for every JSON answer.
  const std::string info = R"({"app_nom":"KESTOR Plumora","app_version":"1.0.1","mode_principal":true,"revision":2,)"
                           R"("structure_nom":"Ferme Avicole du Plateau"})";
  struct Row {
    const char* name;
    std::string request;
    std::string answer;
  };
  // Notable rows: a GET on an API path that only takes POST, and a HEAD on any path, fall back to
  // the page; /index.html asked for by name is served without the marker; a ".." path whose last
  // segment has no dot is a client route, not a file.
  const std::vector<Row> rows = {
      {"OPTIONS on an API route", "OPTIONS /api/wifi/mutate HTTP/1.1\r\nOrigin: http://lan.test\r\n\r\n",
       http_answer("204 No Content", "text/plain", "")},
      {"DELETE on /", "DELETE / HTTP/1.1\r\n\r\n",
       http_answer("405 Method Not Allowed", "text/plain", "Method Not Allowed")},
      {"POST on a file", post("/index.html", "{}"),
       http_answer("405 Method Not Allowed", "text/plain", "Method Not Allowed")},
      {"PUT on an API route", "PUT /api/wifi/mutate HTTP/1.1\r\n\r\n",
       http_answer("405 Method Not Allowed", "text/plain", "Method Not Allowed")},
      {"info", get("/api/wifi/info"), json_answer("200 OK", info)},
      {"method in lower case", "get /api/wifi/info HTTP/1.1\r\n\r\n", json_answer("200 OK", info)},
      {"root", get("/"), http_answer("200 OK", kHtml, page)},
      {"join link", get("/rejoindre-equipe?invite=123456"), http_answer("200 OK", kHtml, page)},
      {"below the join link", get("/rejoindre-equipe/etape"), http_answer("200 OK", kHtml, page)},
      {"client route", get("/module/ventes"), http_answer("200 OK", kHtml, page)},
      {"API path with another method", get("/api/wifi/login"), http_answer("200 OK", kHtml, page)},
      {"HEAD on an API path", "HEAD /api/wifi/snapshot HTTP/1.1\r\n\r\n", http_answer("200 OK", kHtml, page, false)},
      {"the page file itself has no marker", get("/index.html"),
       http_answer("200 OK", kHtml, client_assets().read("/index.html").value())},
      {"script", get(script), http_answer("200 OK", "application/javascript; charset=utf-8", script_bytes)},
      {"HEAD on a script", "HEAD " + script + " HTTP/1.1\r\n\r\n",
       http_answer("200 OK", "application/javascript; charset=utf-8", script_bytes, false)},
      {"missing file", get("/absent.js"), http_answer("404 Not Found", "text/plain", "Not Found")},
      {"dot-dot in a file path", get("/../secret.txt"), http_answer("404 Not Found", "text/plain", "Not Found")},
      {"dot-dot behind an encoded slash", get("/assets%2F..%2F..%2Fsecret.txt"),
       http_answer("404 Not Found", "text/plain", "Not Found")},
      {"dot-dot without a dot in the last segment", get("/a/../b"), http_answer("200 OK", kHtml, page)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row opens its own connection through send, so one row's answer can't leak into the
    // next.
    const Exchange exchange = send(row.request);
    EXPECT_EQ(exchange.bytes, row.answer);
    // The server is expected to close the connection after one answer, for every kind of request
    // in the table.
    EXPECT_TRUE(exchange.closed_by_peer);
  }
}

// Files absent from the embedded assets are read from the dist folder; the type comes from the
// extension regardless of case (Photo.JPEG gives image/jpeg), and an unknown extension gives
// application/octet-stream.
TEST_F(WifiProtocolTest, FilesFallBackToTheDistFolderWithTheirTypes) {
  write_file(dist.path() / "extra" / "donnees.json", R"({"a":1})");
  write_file(dist.path() / "extra" / "Photo.JPEG", "\xFF\xD8\xFF");
  write_file(dist.path() / "x.bin", "\x01");
  // Placed one level above dist, so only a path that climbs out of dist could reach it; the
  // encoded ".." row must get 404.
  write_file(dist.path().parent_path() / "outside.txt", "secret");
  start();
  struct Row {
    std::string target;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"/extra/donnees.json", http_answer("200 OK", "application/json; charset=utf-8", R"({"a":1})")},
      {"//extra/Photo.JPEG", http_answer("200 OK", "image/jpeg", "\xFF\xD8\xFF")},
      {"/x.bin", http_answer("200 OK", "application/octet-stream", "\x01")},
      {"/extra", http_answer("200 OK", kHtml, embedded_page())},
      {"/extra.d/", http_answer("200 OK", kHtml, embedded_page())},
      {"/%2E%2E/outside.txt", http_answer("404 Not Found", "text/plain", "Not Found")},
      // The system call would stop at the NUL and open donnees.json.
      {"/extra/donnees.json%00.png", http_answer("404 Not Found", "text/plain", "Not Found")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    // Each target goes through the same GET helper, so only the path differs between rows.
    EXPECT_EQ(send(get(row.target)).bytes, row.answer);
  }
}

TEST_F(WifiProtocolTest, PageMarkerGoesBeforeEveryHeadEnd) {
  // Serves the page from dist/index.html instead of the embedded copy, so the test can write pages
  // with unusual shapes.
  use_embedded_files = false;
  // Two "</head>" tags, one inside a template, plus the invalid UTF-8 byte \xFF; the expected
  // answer carries a marker before both and the byte replaced by U+FFFD, encoded as EF BF BD.
  write_file(dist.path() / "index.html", "<html><head></head><template><head></head></template>\xFF</html>");
  start();
  EXPECT_EQ(send(get("/")).bytes,
            http_answer("200 OK", kHtml,
                        std::string("<html><head>") + std::string(kMarker) + "</head><template><head>" +
                            std::string(kMarker) + "</head></template>\xEF\xBF\xBD</html>"));

  // With no "</head>" at all, the marker is expected at the very start of the page.
  write_file(dist.path() / "index.html", "<p>sans en-tête</p>");
  EXPECT_EQ(send(get("/")).bytes, http_answer("200 OK", kHtml, std::string(kMarker) + "<p>sans en-tête</p>"));

  // Without index.html every page route, the join link included, answers 404 with this message
  // instead of a page.
  std::filesystem::remove(dist.path() / "index.html");
  EXPECT_EQ(send(get("/rejoindre-equipe")).bytes, http_answer("404 Not Found", "text/plain", "index.html introuvable"));
}

// The policy header is expected on page answers, /index.html included, and on no other answer.
TEST_F(WifiProtocolTest, OnlyHtmlAnswersCarryTheCollaboratorsPagePolicy) {
  start();
  const std::string header = "\r\nContent-Security-Policy: ";
  struct Row {
    const char* name;
    std::string request;
    bool with_policy;
  };
  const std::vector<Row> rows = {
      {"root", get("/"), true},
      {"join link", get("/rejoindre-equipe?invite=123456"), true},
      {"HEAD on a client route", "HEAD /module/ventes HTTP/1.1\r\n\r\n", true},
      {"the page file", get("/index.html"), true},
      {"script", get(embedded_script()), false},
      {"API answer", get("/api/wifi/info"), false},
      {"missing file", get("/absent.js"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes = send(row.request).bytes;
    // Only the header block before the blank line is searched, so text in a body can't count as a
    // header.
    const std::string head = bytes.substr(0, bytes.find("\r\n\r\n"));
    const std::size_t at = head.find(header);
    ASSERT_EQ(at != std::string::npos, row.with_policy) << head;
    if (!row.with_policy) continue;
    // The header string starts with the CRLF that ends the previous line, so the search for the
    // next CRLF starts at at + 2, just past it. If the policy is the last header, find gives npos
    // and substr takes the rest of the head.
    const std::string policy = head.substr(at + header.size(), head.find("\r\n", at + 2) - at - header.size());
    // No other site may frame the page; scripts only from the server's own files.
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
    // None of these tokens may appear anywhere in the policy.
    for (const char* loose : {"unsafe-eval", "localhost", "127.0.0.1"}) {
      EXPECT_EQ(policy.find(loose), std::string::npos) << loose << " in " << policy;
    }
  }
}

TEST_F(WifiProtocolTest, HeadersAreReadAsTheProtocolSays) {
  start();
  // A real session token from signing in, needed by the Bearer rows and by the mutate row.
  const std::string token = login_awa();
  ASSERT_FALSE(token.empty());
  const std::string missing = json_answer("401 Unauthorized", R"({"erreur":"Jeton de session manquant.","ok":false})");
  struct Row {
    const char* name;
    std::string request;
    int status;
    std::string exact; // when not empty
  };
  // Rows: the header name and the scheme match in any case and spaces around the token are
  // dropped; a Content-Length with a trailing letter gives an empty body, so the JSON sent after
  // it is not read and sign-in finds no identifier.
  const std::vector<Row> rows = {
      {"Basic scheme gives no token", "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Basic " + token + "\r\n\r\n",
       401, missing},
      {"bearer in lower case with spaces",
       "GET /api/wifi/snapshot HTTP/1.1\r\nauthorization:  bearer    " + token + "   \r\n\r\n", 200, ""},
      {"nothing after the scheme", "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer \r\n\r\n", 401, missing},
      {"letter in Content-Length: empty body",
       "POST /api/wifi/login HTTP/1.1\r\nContent-Length: 5x\r\n\r\n{\"identifiant\":\"awa\"}", 401,
       json_answer("401 Unauthorized", R"({"erreur":"Identifiant introuvable sur l'appareil maître.","ok":false})")},
      {"body that is not JSON", post("/api/wifi/mutate", "pas du json", token), 400,
       json_answer("400 Bad Request", R"({"erreur":"Paramètres de mutation incomplets (table/op_uuid).","ok":false})")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Exchange exchange = send(row.request);
    // The status is always checked; the exact bytes are checked only for rows that give them.
    EXPECT_EQ(parse_answer(exchange.bytes).status, row.status) << exchange.bytes;
    if (!row.exact.empty()) {
      EXPECT_EQ(exchange.bytes, row.exact);
    }
  }
}

TEST_F(WifiProtocolTest, EndlessHeadIsCutWithoutAnswer) {
  start();
  std::string head = "GET / HTTP/1.1\r\n";
  // Each line is 117 bytes (15 for the name, 100 filler, 2 for CRLF); lines are added until the
  // head passes 70000 bytes, with no blank line ever sent.
  while (head.size() <= 70000)
    head += "X-Remplissage: " + std::string(100, 'a') + "\r\n";
  const Exchange exchange = send(head);
  // An empty result means the server closed without writing any answer.
  EXPECT_EQ(exchange.bytes, "");
}

TEST_F(WifiProtocolTest, OnlyApiRoutesWaitForTheLock) {
  start();
  // The test thread holds the runtime's mutex for the first checks; the page, OPTIONS and 405
  // answers must still come back at once.
  std::unique_lock held(runtime->mutex());
  EXPECT_EQ(parse_answer(send(get("/")).bytes).status, 200);
  EXPECT_EQ(parse_answer(send("OPTIONS / HTTP/1.1\r\n\r\n").bytes).status, 204);
  EXPECT_EQ(parse_answer(send("DELETE / HTTP/1.1\r\n\r\n").bytes).status, 405);

  // The API request runs on another thread, because the test must keep running while that request
  // waits for the lock.
  auto info = std::async(std::launch::async, [this] { return send(get("/api/wifi/info")).bytes; });
  // 300 ms without an answer stands for "blocked on the lock"; the lock must then be released
  // before get(), or the test would wait forever.
  EXPECT_EQ(info.wait_for(300ms), std::future_status::timeout) << "an API answer was given without the lock";
  held.unlock();
  EXPECT_EQ(parse_answer(info.get()).status, 200);
}

TEST_F(WifiProtocolTest, EveryJsonAnswerIsCompactWithSortedKeys) {
  start();
  const std::string token = login_awa();
  // The order matters: login_awa's token is used by the snapshot and mutate requests, and logout
  // comes last so the token is still valid until then.
  const std::vector<std::string> requests = {
      get("/api/wifi/info"),
      get("/api/wifi/salt?identifiant=awa"),
      post("/api/wifi/rejoindre", R"({"code":"123456"})"),
      post("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":")" + hash_of('1') +
                                  R"(","mot_de_passe_hash_hex":")" + hash_of('2') + R"("})"),
      get("/api/wifi/snapshot", token),
      post("/api/wifi/mutate",
           R"({"op_uuid":"6f702d31-0000-4000-8000-000000000001","type":"upsert","table":"ventes_avicoles","record":{"id":"v9","z":1,"a":2}})", token),
      post("/api/wifi/logout", "", token),
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, request.find('\r')));
    const std::string bytes = send(request).bytes;
    // The body starts 4 bytes after the first blank line.
    const std::string body = bytes.substr(bytes.find("\r\n\r\n") + 4);
    // With exceptions turned off, invalid JSON yields a discarded value, so the check below fails
    // with the body shown instead of throwing.
    const json parsed = json::parse(body, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << body;
    // nlohmann's own serialisation is compact with keys in byte order.
    EXPECT_EQ(parsed.dump(), body);
  }
}

} // namespace
} // namespace kestor::lan::testing
