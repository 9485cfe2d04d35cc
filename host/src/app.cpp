#include "app.h"

#include "csp.h"
#include "lan/wifi_commands.h"

namespace kestor {

Result<AppContext> build_context(std::string_view bridge_script) {
  AppContext context;
  context.assets = &client_assets();
  if (!context.assets->contains("/index.html")) return Error{"index.html absent des fichiers intégrés"};
  auto script = host_scripts().read(bridge_script);
  if (!script) return Error{"script du pont absent : " + std::string(bridge_script)};
  context.injected_scripts.push_back(std::move(*script));
  context.content_security_policy = content_security_policy(context.injected_scripts);
  return context;
}

void install_commands(CommandTable& table, AppState& state, const FileServices& services) {
  table.add({"enregistrer_fichier_local",
             {{"dossierApp", ArgType::Text},
              {"nomFichier", ArgType::Text},
              {"contenuBase64", ArgType::Text},
              {"ouvrirApres", ArgType::Boolean}},
             [services](const nlohmann::json& args) -> CommandResult {
               auto saved = save_file({args.at("dossierApp").get<std::string>(), args.at("nomFichier").get<std::string>(),
                                       args.at("contenuBase64").get<std::string>(), args.at("ouvrirApres").get<bool>()},
                                      services);
               if (!saved) return Error{saved.error()};
               return nlohmann::json(saved.value());
             }});
  table.add({"ouvrir_url_externe",
             {{"url", ArgType::Text}},
             [services](const nlohmann::json& args) -> CommandResult {
               auto opened = open_external_url(args.at("url").get<std::string>(), services);
               if (!opened) return Error{opened.error()};
               return nlohmann::json(nullptr);
             }});
  lan::install_wifi_commands(table, state.wifi);
}

AssetAnswer serve_asset(const AppContext& context, std::string_view path) {
  AssetAnswer answer;
  auto key = context.assets->resolve(path);
  auto body = key ? context.assets->read(*key) : std::nullopt;
  if (!body) {
    answer.status = 404;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = "Not Found";
    return answer;
  }
  answer.path = *key;
  answer.content_type = content_type_for(*key);
  answer.body = std::move(*body);
  if (answer.content_type.starts_with("text/html")) answer.content_security_policy = context.content_security_policy;
  return answer;
}

}  // namespace kestor
