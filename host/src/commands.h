#pragma once
// The command table: the only channel between the page in the window and the
// host. Each command declares its arguments; a call with a missing or wrongly
// typed argument is refused before the command runs.
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kestor {

enum class ArgType { Text, Boolean, Number };

struct ArgSpec {
  std::string name;
  ArgType type;
};

using CommandResult = Result<nlohmann::json>;
using CommandFn = std::function<CommandResult(const nlohmann::json& args)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  CommandFn run;
};

class CommandTable {
 public:
  void add(Command command);
  bool has(std::string_view name) const;

  // Runs one command; calls are serialised so that commands run one at a time
  // whichever thread delivers them.
  CommandResult invoke(std::string_view name, const nlohmann::json& args) const;

  // Runs a call received as the JSON text {"cmd": NAME, "args": {...}}.
  CommandResult invoke_request(std::string_view request) const;
  // The same call already parsed; other keys of the object are ignored.
  CommandResult invoke_call(const nlohmann::json& call) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
  mutable std::mutex mutex_;
};

// Answer of a call as the bridges carry it: {"ok":true,"result":R} or
// {"ok":false,"erreur":TEXT}.
nlohmann::json bridge_answer(const CommandResult& result);

}  // namespace kestor
