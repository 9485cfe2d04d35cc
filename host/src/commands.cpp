/*
 * Holds named commands in an ordered map, checks each call's arguments against the command's
 * declared names and types, and runs the command body under one mutex. A call usually arrives as
 * JSON text through invoke_request, which parses it without exceptions. invoke_call then reduces
 * it to a name and arguments, and invoke checks and runs it. bridge_answer turns the result, a
 * value or French error text, into the object the bridges send back.
 */
#include "commands.h"

namespace kestor {
namespace {

// French name of a type, used only in the refusal text; the trailing return covers a value outside
// the enum.
std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::Text: return "texte";
    case ArgType::Boolean: return "booléen";
    case ArgType::Number: return "nombre";
  }
  return "";
}

bool has_type(const nlohmann::json& value, ArgType type) {
  switch (type) {
    case ArgType::Text: return value.is_string();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Number: return value.is_number();
  }
  return false;
}

}  // namespace

void CommandTable::add(Command command) {
  std::string name = command.name;
  // A second command with the same name replaces the first instead of being refused; the name is
  // copied out before the command is moved away.
  commands_.insert_or_assign(std::move(name), std::move(command));
}

bool CommandTable::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

CommandResult CommandTable::invoke(std::string_view name, const nlohmann::json& args) const {
  const auto it = commands_.find(name);
  if (it == commands_.end()) return Error{"Commande inconnue : " + std::string(name)};
  const Command& command = it->second;
  // Null arguments are accepted and treated as an empty object; arrays, strings, numbers and
  // booleans are refused.
  if (!args.is_null() && !args.is_object()) {
    return Error{"Arguments invalides pour la commande " + command.name + " : un objet est attendu."};
  }
  for (const ArgSpec& spec : command.args) {
    // With null args every declared argument counts as missing, so such a call reaches only
    // commands that declare none. Keys not in the spec pass through to the command unchecked.
    if (!args.is_object() || !args.contains(spec.name)) {
      return Error{"Argument « " + spec.name + " » manquant pour la commande " + command.name + "."};
    }
    if (!has_type(args.at(spec.name), spec.type)) {
      return Error{"Argument « " + spec.name + " » invalide pour la commande " + command.name + " (" +
                   std::string(type_name(spec.type)) + " attendu)."};
    }
  }
  // The checks above run outside the lock; only the command body is serialised.
  std::lock_guard lock(mutex_);
  try {
    // An exception thrown by a command becomes an error answer instead of escaping invoke.
    return command.run(args.is_object() ? args : nlohmann::json::object());
  } catch (const std::exception& e) {
    return Error{"Erreur interne de la commande " + command.name + " : " + e.what()};
  }
}

CommandResult CommandTable::invoke_request(std::string_view request) const {
  // Parsing with exceptions disabled yields a discarded value on malformed text, which invoke_call
  // refuses.
  return invoke_call(nlohmann::json::parse(request, nullptr, false));
}

CommandResult CommandTable::invoke_call(const nlohmann::json& call) const {
  if (call.is_discarded() || !call.is_object() || !call.contains("cmd") || !call.at("cmd").is_string()) {
    return Error{"Appel de commande invalide."};
  }
  // A missing args key defaults to an empty object; an explicit null is passed on as null and
  // accepted by invoke.
  return invoke(call.at("cmd").get<std::string>(), call.value("args", nlohmann::json::object()));
}

nlohmann::json bridge_answer(const CommandResult& result) {
  if (result.ok()) return {{"ok", true}, {"result", result.value()}};
  return {{"ok", false}, {"erreur", result.error()}};
}

}  // namespace kestor
