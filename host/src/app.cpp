/*
 * Builds the start-up context and fills the command table. build_context checks the embedded
 * client, reads the named bridge script, draws a random key, writes it into every placeholder of
 * that script and derives the security policy from the resulting scripts. install_commands
 * registers the local file commands, then the sharing ones; the commands that save a file in parts
 * share the PartialFiles held in AppState and find their save again by id. serve_asset answers a
 * path from the embedded client through the table's fallback chain.
 */
#include "app.h"

#include <cstdint>

#include "csp.h"
#include "lan/wifi_commands.h"
#include "platform/random.h"
#include "window_policy.h"

namespace kestor {
namespace {

// Number of random bytes passed to random_hex for each new key.
constexpr std::size_t kBridgeKeyBytes = 16;

Result<std::string> draw_bridge_key() {
  return platform::random_hex(kBridgeKeyBytes);
}

}  // namespace

Result<AppContext> build_context(std::string_view bridge_script) {
  AppContext context;
  context.assets = &client_assets();
  // Checked first because resolve falls back to /index.html: without it, every route of the client
  // would answer 404.
  if (!context.assets->contains("/index.html")) return Error{"index.html absent des fichiers intégrés"};
  auto script = host_scripts().read(bridge_script);
  if (!script) return Error{"script du pont absent : " + std::string(bridge_script)};
  auto key = draw_bridge_key();
  if (!key) return Error{"clé du pont impossible à tirer : " + key.error()};
  context.bridge_key = std::move(key.value());
  // Before the policy is computed, so that its hash is that of the script the
  // page really gets.
  for (std::size_t at = script->find(kBridgeKeyPlaceholder); at != std::string::npos;
       at = script->find(kBridgeKeyPlaceholder, at + context.bridge_key.size())) {
    // Every match is replaced; the next search starts after the inserted key, so the key's own
    // text is never searched again.
    script->replace(at, kBridgeKeyPlaceholder.size(), context.bridge_key);
  }
  context.injected_scripts.push_back(std::move(*script));
  context.content_security_policy = content_security_policy(context.injected_scripts);
  return context;
}

// The lambdas keep `state` by reference and copy `services`, so the AppState passed here must
// outlive the table.
void install_commands(CommandTable& table, AppState& state, const FileServices& services) {
  // No save has begun yet: what is there was left by a run that ended
  // part-way through one.
  remove_partial_leftovers(services);
  table.add({"enregistrer_fichier_local",
             {{"dossierApp", ArgType::Text},
              {"nomFichier", ArgType::Text},
              {"contenuBase64", ArgType::Text},
              {"ouvrirApres", ArgType::Boolean}},
             [services](const nlohmann::json& args) -> CommandResult {
               // A whole file in one call: the content arrives as a single base64 text, and what
               // save_file returns is sent back as JSON.
               auto saved = save_file({args.at("dossierApp").get<std::string>(), args.at("nomFichier").get<std::string>(),
                                       args.at("contenuBase64").get<std::string>(), args.at("ouvrirApres").get<bool>()},
                                      services);
               if (!saved) return Error{saved.error()};
               return nlohmann::json(saved.value());
             }});
  // The same save in parts, for files too large for one call.
  table.add({"debuter_fichier_local",
             {{"dossierApp", ArgType::Text}, {"nomFichier", ArgType::Text}},
             [&state, services](const nlohmann::json& args) -> CommandResult {
               // Opens a save in parts and returns its id, which the append, finish and abandon
               // commands below take.
               auto id = state.partial_files.begin(args.at("dossierApp").get<std::string>(),
                                                   args.at("nomFichier").get<std::string>(), services);
               if (!id) return Error{id.error()};
               return nlohmann::json(id.value());
             }});
  table.add({"ajouter_fichier_local",
             {{"id", ArgType::Text}, {"contenuBase64", ArgType::Text}},
             [&state](const nlohmann::json& args) -> CommandResult {
               // get_ref reads the chunk in place, without copying a possibly large base64 string.
               auto added = state.partial_files.append(args.at("id").get<std::string>(),
                                                       args.at("contenuBase64").get_ref<const std::string&>());
               if (!added) return Error{added.error()};
               return nlohmann::json(nullptr);
             }});
  table.add({"terminer_fichier_local",
             {{"id", ArgType::Text}, {"ouvrirApres", ArgType::Boolean}},
             [&state, services](const nlohmann::json& args) -> CommandResult {
               auto saved = state.partial_files.finish(args.at("id").get<std::string>(),
                                                       args.at("ouvrirApres").get<bool>(), services);
               if (!saved) return Error{saved.error()};
               return nlohmann::json(saved.value());
             }});
  table.add({"abandonner_fichier_local",
             {{"id", ArgType::Text}},
             [&state](const nlohmann::json& args) -> CommandResult {
               // Answers null whatever abandon does with the id it is given.
               state.partial_files.abandon(args.at("id").get<std::string>());
               return nlohmann::json(nullptr);
             }});
  table.add({"ouvrir_url_externe",
             {{"url", ArgType::Text}},
             [services](const nlohmann::json& args) -> CommandResult {
               auto opened = open_external_url(args.at("url").get<std::string>(), services);
               if (!opened) return Error{opened.error()};
               return nlohmann::json(nullptr);
             }});
  // The sharing commands act on the one WifiRuntime held in the same AppState.
  lan::install_wifi_commands(table, state.wifi);
}

AssetAnswer serve_asset(const AppContext& context, std::string_view path) {
  AssetAnswer answer;
  auto key = context.assets->resolve(path);
  auto body = key ? context.assets->read(*key) : std::nullopt;
  // Both a path that resolves to nothing and a file that fails to decompress end here as 404.
  if (!body) {
    answer.status = 404;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = "Not Found";
    return answer;
  }
  answer.path = *key;
  answer.content_type = content_type_for(*key);
  answer.body = std::move(*body);
  // Only HTML answers carry the policy; for other types the field stays empty.
  if (answer.content_type.starts_with("text/html")) answer.content_security_policy = context.content_security_policy;
  return answer;
}

}  // namespace kestor
