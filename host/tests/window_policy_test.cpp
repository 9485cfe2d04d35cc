/*
 * Tests the window's guards between the web page and the host. is_app_address decides which
 * addresses count as the application itself, judge_navigation decides whether a navigation loads,
 * opens in the user's browser or is refused, and answer_bridge_call runs a command only for the
 * application page with the right key. A Recorder supplies a one-command table that logs each run,
 * so each test can see whether a refused call ever reached the command. The last test checks that
 * build_context draws a fresh key per start and writes it into the injected bridge script.
 */
#include "window_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "app.h"

using kestor::NavigationRequest;
using kestor::NavigationVerdict;
using nlohmann::json;

namespace {

// Every refused bridge call must give exactly this text, whatever the cause, so a caller cannot
// tell which check failed.
constexpr const char* kRefused = "Appel de commande refusé : origine non autorisée.";
// 32 lowercase hex characters, the same length and alphabet the key-drawing test expects of a real
// key.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
// The top-frame address under which bridge calls are accepted; the refusal rows swap it for
// look-alikes and frame documents.
constexpr const char* kPage = "kestor://app/index.html";

// Holds a table with one command, "noter", taking one text argument; each run appends its
// arguments, so an empty runs list proves the command never ran.
struct Recorder {
  std::vector<json> runs;
  kestor::CommandTable table;
  Recorder() {
    // The lambda captures this, so a Recorder must stay where it was built; a copy would record
    // into the original's vector.
    table.add({"noter", {{"texte", kestor::ArgType::Text}}, [this](const json& args) -> kestor::CommandResult {
                 runs.push_back(args);
                 return json("noté");
               }});
  }
};

// Builds the JSON message a page would post; a null key leaves out "cle" altogether, which is how
// the "no key" row differs from the "empty key" row.
std::string call(const json& key, const json& args = {{"texte", "a"}}) {
  json message = {{"cmd", "noter"}, {"args", args}};
  if (!key.is_null()) message["cle"] = key;
  return message.dump();
}

} // namespace

// Each row pairs an address with whether it is the application's own; SCOPED_TRACE names the
// failing address in the report.
TEST(AppAddress, OnlyTheApplicationsOwnSchemeAndHost) {
  struct Row {
    const char* uri;
    bool app;
  };
  const Row rows[] = {
      {"kestor://app/index.html", true},
      {"kestor://app/", true},
      {"kestor://app", true},
      {"kestor://app?code=1", true},
      {"kestor://app#@evil/", true},
      {"kestor://app/rejoindre-equipe?code=123456#haut", true},
      // Schemes are case-insensitive.
      {"KESTOR://app/index.html", true},
      {"Kestor://app/", true},
      // The host decides, not a prefix of the text.
      {"kestor://app.evil/", false},
      {"kestor://application/", false},
      {"kestor://ap/", false},
      {"kestor://app@evil/", false},
      {"kestor://evil/app", false},
      {"kestor://evil/?kestor://app/", false},
      {"kestor://evil#kestor://app/", false},
      // The web view keeps this scheme's host as written: another origin.
      {"kestor://APP/index.html", false},
      {"kestor://%61pp/", false},
      // User names and ports make other addresses the application never uses.
      {"kestor://user@app/", false},
      {"kestor://app:80/", false},
      {"kestor://app:/", false},
      {"kestor:app/index.html", false},
      {"kestor:/app/index.html", false},
      {"kestor:///app/index.html", false},
      {"kestorx://app/", false},
      {"xkestor://app/", false},
      {"http://app/", false},
      {"https://app/index.html", false},
      {"blob:kestor://app/0f4e7c9a-1111-4222-8333-944445555666", false},
      {"about:blank", false},
      {"", false},
      {"kestor://app\\evil/", false},
      {" kestor://app/", false},
      {"kestor://app/\n", false},
      {"://app/", false},
      {"1kestor://app/", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    EXPECT_EQ(kestor::is_app_address(row.uri), row.app);
  }
}

// Each address is judged twice, once as an in-place navigation and once as a new-window request;
// application pages load in place but are refused as new windows, while only https wa.me links
// with a path open outside.
TEST(Navigation, KeepsTheWindowOnTheApplication) {
  struct Row {
    const char* uri;
    NavigationVerdict in_place;
    NavigationVerdict new_window;
  };
  using enum NavigationVerdict;
  const Row rows[] = {
      {"kestor://app/index.html", Load, Refuse},
      {"kestor://app/rejoindre-equipe?code=1", Load, Refuse},
      // Frame documents the application makes itself.
      {"about:blank", Load, Refuse},
      {"about:srcdoc", Load, Refuse},
      {"about:blank#fin", Load, Refuse},
      {"blob:kestor://app/0f4e7c9a-1111-4222-8333-944445555666", Load, Refuse},
      {"blob:kestor://app/0f4e7c9a-1111-4222-8333-944445555666#page=2", Load, Refuse},
      // Frame documents of any other origin, or that anyone could have made.
      {"blob:null/0f4e7c9a-1111-4222-8333-944445555666", Refuse, Refuse},
      {"blob:http://127.0.0.1:9/0f4e7c9a", Refuse, Refuse},
      {"blob:kestor://app.evil/0f4e7c9a", Refuse, Refuse},
      {"blob:kestor://evil?kestor://app/", Refuse, Refuse},
      {"about:blankx", Refuse, Refuse},
      {"about:config", Refuse, Refuse},
      {"about://blank", Refuse, Refuse},
      {"data:text/html,<script>alert(1)</script>", Refuse, Refuse},
      {"javascript:alert(1)", Refuse, Refuse},
      {"kestor://evil/index.html", Refuse, Refuse},
      {"kestor://APP/index.html", Refuse, Refuse},
      // WhatsApp's click-to-chat links go to the user's browser, from a link
      // in the page or from window.open alike.
      {"https://wa.me/33612345678?text=Bonjour%20%C3%A0%20vous", OpenOutside, OpenOutside},
      {"https://wa.me/?text=x", OpenOutside, OpenOutside},
      // Everything else outside stays shut.
      {"http://127.0.0.1:9/", Refuse, Refuse},
      {"http://wa.me/33612345678", Refuse, Refuse},
      {"https://wa.me.evil/33612345678", Refuse, Refuse},
      {"https://wa.me", Refuse, Refuse},
      {"HTTPS://WA.ME/33612345678", Refuse, Refuse},
      {"https://evil/?https://wa.me/1", Refuse, Refuse},
      {"https://wa.me/1?text=a b", Refuse, Refuse},
      {"file:///etc/passwd", Refuse, Refuse},
      {"", Refuse, Refuse},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    EXPECT_EQ(kestor::judge_navigation(row.uri, NavigationRequest::InPlace), row.in_place);
    EXPECT_EQ(kestor::judge_navigation(row.uri, NavigationRequest::NewWindow), row.new_window);
  }
}

TEST(BridgeCall, RunsOnlyForTheApplicationPageWithTheKey) {
  Recorder r;
  // Arguments are the command table, the top frame's address, the raw message and the key the
  // window holds.
  auto answer = kestor::answer_bridge_call(r.table, kPage, call(kKey), kKey);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), "noté");
  ASSERT_EQ(r.runs.size(), 1u);
  // The key is the bridge's, not an argument of the command.
  EXPECT_EQ(r.runs[0], json({{"texte", "a"}}));

  // Past the check, the call is an ordinary one.
  answer = kestor::answer_bridge_call(r.table, kPage, call(kKey, json::object()), kKey);
  // An empty args object passes the key and page checks, then fails the ordinary argument check,
  // with that command's own message.
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Argument « texte » manquant pour la commande noter.");
}

TEST(BridgeCall, RefusesEveryOtherCallBeforeAnyCommandRuns) {
  struct Row {
    const char* name;
    const char* page;
    std::string message;
    const char* key;
  };
  // Differs from kKey only in its last character, so only a comparison of the whole key rejects
  // it.
  const std::string other_key = "0123456789abcdef0123456789abcdee";
  const Row rows[] = {
      {"no key", kPage, call(nullptr), kKey},
      {"wrong key", kPage, call(other_key), kKey},
      {"key prefix", kPage, call(std::string(kKey).substr(0, 31)), kKey},
      {"key too long", kPage, call(std::string(kKey) + "0"), kKey},
      {"empty key", kPage, call(""), kKey},
      {"key not a text", kPage, call(json::array({kKey})), kKey},
      {"window holds no key", kPage, call(""), ""},
      {"not JSON", kPage, "noter", kKey},
      {"not an object", kPage, json::array({kKey, "noter"}).dump(), kKey},
      {"empty message", kPage, "", kKey},
      {"top frame blank", "about:blank", call(kKey), kKey},
      {"top frame srcdoc", "about:srcdoc", call(kKey), kKey},
      {"top frame blob", "blob:kestor://app/0f4e7c9a-1111-4222-8333-944445555666", call(kKey), kKey},
      {"top frame elsewhere", "http://127.0.0.1:9/", call(kKey), kKey},
      {"top frame look-alike", "kestor://app.evil/index.html", call(kKey), kKey},
      {"no page yet", "", call(kKey), kKey},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh Recorder per row keeps each row's empty-runs check about that row alone.
    Recorder r;
    auto answer = kestor::answer_bridge_call(r.table, row.page, row.message, row.key);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), kRefused);
    EXPECT_TRUE(r.runs.empty());
  }
}

// Two separate builds must draw different 32-character hex keys, so a key seen in one run is no
// use in the next.
TEST(BridgeCall, TheWindowScriptCarriesAKeyDrawnAtStart) {
  const auto first = kestor::build_context("/window-bridge.js");
  const auto second = kestor::build_context("/window-bridge.js");
  ASSERT_TRUE(first.ok() && second.ok());
  const std::string& key = first.value().bridge_key;
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(key, second.value().bridge_key);

  // The first injected script must no longer hold the placeholder and must contain the drawn key
  // as a single-quoted string.
  const std::string& script = first.value().injected_scripts.at(0);
  EXPECT_EQ(script.find(kestor::kBridgeKeyPlaceholder), std::string::npos);
  EXPECT_NE(script.find("'" + key + "'"), std::string::npos);
}
