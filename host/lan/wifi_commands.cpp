/*
 * Registers the Wi-Fi sharing commands in the bridge's command table. Each is a lambda that checks
 * its arguments, calls the runtime, and returns null, a JSON text or an error. Start and push
 * exist twice: once with the snapshot text in the call, and once with the id of a deposit filled
 * beforehand through the begin, add and abandon commands. The runtime is captured by reference, so
 * it must outlive the lambdas.
 */
#include "lan/wifi_commands.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "lan/json_fields.h"
#include "lan/snapshot_deposits.h"

namespace kestor::lan {

namespace {

// The port is a number on the bridge; anything but a whole number from 0 to
// 65535 is refused before the server is touched.
std::optional<std::uint16_t> port_argument(const json& value) {
  // Examples: 8080 and 8080.0 give 8080, while 8080.5 and 70000 give nothing.
  constexpr auto kMax = std::numeric_limits<std::uint16_t>::max();
  if (const auto port = as_unsigned(value)) {
    if (*port <= kMax) return static_cast<std::uint16_t>(*port);
  } else if (value.is_number_float()) {
    const double port = value.get<double>();
    // floor(port) == port refuses fractions, and the range tests before it keep the cast within 0
    // to 65535.
    if (port >= 0 && port <= kMax && std::floor(port) == port) return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

std::string bad_port(std::string_view command) {
  return "Argument « port » invalide pour la commande " + std::string(command) + " (entier de 0 à 65535 attendu).";
}

// Documents travel as JSON text that the client parses itself.
CommandResult as_text(const json& document) {
  // The document is serialised and returned as a single JSON string value, not as an object.
  return json(to_text(document));
}

CommandResult start(WifiRuntime& runtime, std::uint16_t port, std::string_view snapshot_json) {
  const Result<json> status = runtime.start(port, snapshot_json);
  // An error from the runtime is passed on unchanged.
  if (!status) return Error{status.error()};
  return as_text(status.value());
}

CommandResult push(WifiRuntime& runtime, std::string_view snapshot_json) {
  const Result<json> acknowledgement = runtime.push_snapshot(snapshot_json);
  if (!acknowledgement) return Error{acknowledgement.error()};
  return as_text(acknowledgement.value());
}

} // namespace

void install_wifi_commands(CommandTable& table, WifiRuntime& runtime) {
  table.add({"demarrer_serveur_wifi",
             {{"port", ArgType::Number}, {"snapshotJson", ArgType::Text}},
             [&runtime](const json& args) -> CommandResult {
               const auto port = port_argument(args.at("port"));
               if (!port) return Error{bad_port("demarrer_serveur_wifi")};
               // get_ref throws when the value is not a string, so this relies on snapshotJson
               // already being text.
               return start(runtime, *port, args.at("snapshotJson").get_ref<const std::string&>());
             }});
  table.add({"arreter_serveur_wifi", {}, [&runtime](const json&) -> CommandResult {
               runtime.stop();
               return json(nullptr);
             }});
  table.add({"etat_serveur_wifi", {}, [&runtime](const json&) -> CommandResult { return as_text(runtime.status()); }});
  table.add({"maj_snapshot_wifi", {{"snapshotJson", ArgType::Text}}, [&runtime](const json& args) -> CommandResult {
               return push(runtime, args.at("snapshotJson").get_ref<const std::string&>());
             }});
  table.add({"tirer_mutations_wifi", {}, [&runtime](const json&) -> CommandResult { return as_text(runtime.pull()); }});
  table.add({"revoquer_session_wifi", {{"token", ArgType::Text}}, [&runtime](const json& args) -> CommandResult {
               // The reply is null whether or not any session held the token.
               runtime.revoke(args.at("token").get_ref<const std::string&>());
               return json(nullptr);
             }});

  // The same start and push with a snapshot deposited beforehand in parts:
  // one call of 13 MiB would hold the page while the bridge serialises it.
  auto deposits = std::make_shared<SnapshotDeposits>();
  table.add({"debuter_depot_wifi", {}, [deposits](const json&) -> CommandResult {
               auto id = deposits->begin();
               if (!id) return Error{id.error()};
               // The deposit id is returned as a plain JSON string.
               return json(id.value());
             }});
  table.add({"ajouter_depot_wifi",
             {{"id", ArgType::Text}, {"texte", ArgType::Text}},
             [deposits](const json& args) -> CommandResult {
               // A failed part ends the deposit inside append, so a later part with that id gets
               // the unknown-deposit error.
               const Status added = deposits->append(args.at("id").get_ref<const std::string&>(),
                                                     args.at("texte").get_ref<const std::string&>());
               if (!added) return Error{added.error()};
               return json(nullptr);
             }});
  table.add({"abandonner_depot_wifi", {{"id", ArgType::Text}}, [deposits](const json& args) -> CommandResult {
               deposits->abandon(args.at("id").get_ref<const std::string&>());
               return json(nullptr);
             }});
  // Each consumes its deposit whatever the outcome: a deposit serves once.
  table.add({"demarrer_serveur_wifi_depot",
             {{"port", ArgType::Number}, {"depot", ArgType::Text}},
             [&runtime, deposits](const json& args) -> CommandResult {
               // The deposit is taken before the port is checked, so a bad port still consumes it
               // and is reported ahead of an unknown deposit.
               const Result<std::string> snapshot = deposits->take(args.at("depot").get_ref<const std::string&>());
               const auto port = port_argument(args.at("port"));
               if (!port) return Error{bad_port("demarrer_serveur_wifi_depot")};
               if (!snapshot) return Error{snapshot.error()};
               return start(runtime, *port, snapshot.value());
             }});
  table.add(
      {"maj_snapshot_wifi_depot", {{"depot", ArgType::Text}}, [&runtime, deposits](const json& args) -> CommandResult {
         // A failed take returns its error without touching the runtime.
         const Result<std::string> snapshot = deposits->take(args.at("depot").get_ref<const std::string&>());
         if (!snapshot) return Error{snapshot.error()};
         return push(runtime, snapshot.value());
       }});
}

} // namespace kestor::lan
