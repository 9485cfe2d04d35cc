#include "lan/wifi_commands.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "lan/json_fields.h"

namespace kestor::lan {

namespace {

// The port is a number on the bridge; anything but a whole number from 0 to
// 65535 is refused before the server is touched.
std::optional<std::uint16_t> port_argument(const json& value) {
  constexpr auto kMax = std::numeric_limits<std::uint16_t>::max();
  if (const auto port = as_unsigned(value)) {
    if (*port <= kMax) return static_cast<std::uint16_t>(*port);
  } else if (value.is_number_float()) {
    const double port = value.get<double>();
    if (port >= 0 && port <= kMax && std::floor(port) == port) return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

// Documents travel as JSON text that the client parses itself.
CommandResult as_text(const json& document) {
  return json(to_text(document));
}

} // namespace

void install_wifi_commands(CommandTable& table, WifiRuntime& runtime) {
  table.add({"demarrer_serveur_wifi",
             {{"port", ArgType::Number}, {"snapshotJson", ArgType::Text}},
             [&runtime](const json& args) -> CommandResult {
               const auto port = port_argument(args.at("port"));
               if (!port) {
                 return Error{"Argument « port » invalide pour la commande demarrer_serveur_wifi (entier de 0 à 65535 "
                              "attendu)."};
               }
               const Result<json> status = runtime.start(*port, args.at("snapshotJson").get_ref<const std::string&>());
               if (!status) return Error{status.error()};
               return as_text(status.value());
             }});
  table.add({"arreter_serveur_wifi", {}, [&runtime](const json&) -> CommandResult {
               runtime.stop();
               return json(nullptr);
             }});
  table.add({"etat_serveur_wifi", {}, [&runtime](const json&) -> CommandResult { return as_text(runtime.status()); }});
  table.add({"maj_snapshot_wifi", {{"snapshotJson", ArgType::Text}}, [&runtime](const json& args) -> CommandResult {
               const Result<json> acknowledgement =
                   runtime.push_snapshot(args.at("snapshotJson").get_ref<const std::string&>());
               if (!acknowledgement) return Error{acknowledgement.error()};
               return as_text(acknowledgement.value());
             }});
  table.add({"tirer_mutations_wifi", {}, [&runtime](const json&) -> CommandResult { return as_text(runtime.pull()); }});
  table.add({"revoquer_session_wifi", {{"token", ArgType::Text}}, [&runtime](const json& args) -> CommandResult {
               runtime.revoke(args.at("token").get_ref<const std::string&>());
               return json(nullptr);
             }});
}

} // namespace kestor::lan
