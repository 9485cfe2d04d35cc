/*
 * Tests the command table. Declared argument types are checked before a handler runs, extra keys
 * are ignored, and results and errors become bridge answers. Request text is parsed into a call,
 * and the host's installed commands check their own arguments. The Counting fixture counts handler
 * runs, so each test can show that a rejected call never reached its handler.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include "app.h"

using nlohmann::json;

namespace {

// Registers two commands whose handlers bump runs. essai needs text, boolean and number arguments
// and echoes the text with "!"; sans_argument takes none and always fails.
struct Counting {
  int runs = 0;
  kestor::CommandTable table;
  Counting() {
    table.add({"essai",
               {{"texte", kestor::ArgType::Text}, {"drapeau", kestor::ArgType::Boolean}, {"port", kestor::ArgType::Number}},
               [this](const json& args) -> kestor::CommandResult {
                 ++runs;
                 return json(args.at("texte").get<std::string>() + "!");
               }});
    table.add({"sans_argument", {}, [this](const json&) -> kestor::CommandResult {
                 ++runs;
                 return kestor::Error{"Échec volontaire"};
               }});
  }
};

}  // namespace

TEST(CommandTable, ArgumentsAreCheckedBeforeTheCommandRuns) {
  struct Row {
    const char* name;
    json args;
    const char* error;
  };
  // A null argument value is checked like an empty object, so the first declared argument, texte,
  // is reported missing. A non-object such as an array gets its own message.
  const Row rows[] = {
      {"missing", {{"texte", "a"}, {"drapeau", true}},
       "Argument « port » manquant pour la commande essai."},
      {"wrong type text", {{"texte", 3}, {"drapeau", true}, {"port", 1}},
       "Argument « texte » invalide pour la commande essai (texte attendu)."},
      {"wrong type bool", {{"texte", "a"}, {"drapeau", "oui"}, {"port", 1}},
       "Argument « drapeau » invalide pour la commande essai (booléen attendu)."},
      {"wrong type number", {{"texte", "a"}, {"drapeau", false}, {"port", "47820"}},
       "Argument « port » invalide pour la commande essai (nombre attendu)."},
      {"null args", nullptr, "Argument « texte » manquant pour la commande essai."},
      {"array args", json::array({1}), "Arguments invalides pour la commande essai : un objet est attendu."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh table per row, so runs counts only this row's call.
    Counting c;
    auto result = c.table.invoke("essai", row.args);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), row.error);
    EXPECT_EQ(c.runs, 0);
  }
}

TEST(CommandTable, RunsWithExtraKeysAndReportsErrors) {
  Counting c;
  // The undeclared key autre is ignored rather than refused.
  auto ok = c.table.invoke("essai", {{"texte", "a"}, {"drapeau", true}, {"port", 47820}, {"autre", 1}});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), "a!");
  EXPECT_EQ(kestor::bridge_answer(ok).dump(), R"({"ok":true,"result":"a!"})");

  auto failed = c.table.invoke("sans_argument", json::object());
  ASSERT_FALSE(failed.ok());
  // nlohmann::json keeps object keys sorted by default, so erreur comes before ok in the dumped
  // text.
  EXPECT_EQ(kestor::bridge_answer(failed).dump(), R"({"erreur":"Échec volontaire","ok":false})");
  EXPECT_EQ(c.runs, 2);

  auto unknown = c.table.invoke("inexistante", json::object());
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Commande inconnue : inexistante");
}

TEST(CommandTable, RequestText) {
  Counting c;
  EXPECT_EQ(c.table.invoke_request(R"({"cmd":"essai","args":{"texte":"x","drapeau":false,"port":1}})").value(), "x!");
  // A call without args is accepted for a command that declares none.
  EXPECT_EQ(c.table.invoke_request(R"({"cmd":"sans_argument"})").error(), "Échec volontaire");
  // Empty or truncated text, a non-object, a missing cmd and a non-string cmd all get the same
  // message, and none reaches a handler, so runs stays at 2.
  for (const char* bad : {"", "{", "[]", R"({"args":{}})", R"({"cmd":3})"}) {
    SCOPED_TRACE(bad);
    auto result = c.table.invoke_request(bad);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Appel de commande invalide.");
  }
  EXPECT_EQ(c.runs, 2);
}

TEST(HostCommands, FileCommandsAreDeclared) {
  kestor::AppState state;
  std::vector<std::string> opened;
  // The third service records each URL the command asks to open instead of opening it.
  kestor::FileServices services{[](const char*) -> std::optional<std::string> { return std::nullopt; },
                                [] { return std::filesystem::path("/tmp"); },
                                [&](const std::string& t) -> kestor::Status {
                                  opened.push_back(t);
                                  return kestor::success();
                                }};
  kestor::CommandTable table;
  kestor::install_commands(table, state, services);

  auto no_url = table.invoke("ouvrir_url_externe", json::object());
  ASSERT_FALSE(no_url.ok());
  EXPECT_EQ(no_url.error(), "Argument « url » manquant pour la commande ouvrir_url_externe.");
  EXPECT_TRUE(opened.empty());

  auto opened_ok = table.invoke("ouvrir_url_externe", {{"url", "https://wa.me/242060000000?text=Bonjour"}});
  ASSERT_TRUE(opened_ok.ok());
  EXPECT_TRUE(opened_ok.value().is_null());
  // The URL reaches the service unchanged, query included, and success returns JSON null.
  EXPECT_EQ(opened, std::vector<std::string>{"https://wa.me/242060000000?text=Bonjour"});

  auto save = table.invoke("enregistrer_fichier_local",
                           {{"dossierApp", "KESTOR"}, {"nomFichier", "a.csv"}, {"contenuBase64", "YQ=="}});
  ASSERT_FALSE(save.ok());
  // The missing ouvrirApres alone is enough to refuse the save, though the other three arguments
  // are present.
  EXPECT_EQ(save.error(), "Argument « ouvrirApres » manquant pour la commande enregistrer_fichier_local.");
}
