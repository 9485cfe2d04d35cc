#include "lan/wifi_runtime.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lan/json_fields.h"
#include "lan/sessions.h"
#include "lan/state_file.h"
#include "lan/text.h"
#include "platform/environment.h"
#include "platform/socket.h"
#include "platform/udp_probe.h"

namespace kestor::lan {

namespace {

Response internal_error() {
  return {500, std::string(kJsonType), to_text({{"ok", false}, {"erreur", "Erreur interne du serveur."}})};
}

} // namespace

bool usable_lan_address(std::string_view dotted) {
  const auto parts = [&]() -> std::optional<std::array<unsigned, 4>> {
    std::array<unsigned, 4> bytes{};
    std::size_t index = 0;
    unsigned value = 0;
    int digits = 0;
    for (const char c : dotted) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (++digits > 3 || value > 255) return std::nullopt;
      } else if (c == '.' && digits > 0 && index < 3) {
        bytes[index++] = value;
        value = 0;
        digits = 0;
      } else {
        return std::nullopt;
      }
    }
    if (digits == 0 || index != 3) return std::nullopt;
    bytes[3] = value;
    return bytes;
  }();
  if (!parts) return false;
  const auto& b = *parts;
  if (b[0] == 127) return false;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return false;
  if (b[0] == 169 && b[1] == 254) return false;
  return true;
}

std::uint64_t system_clock_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

WifiOptions system_wifi_options() {
  WifiOptions options;
  options.env = platform::env;
  options.probe = platform::udp_local_address;
  options.files = {&client_assets(), std::filesystem::path("..") / "dist"};
  return options;
}

WifiRuntime::WifiRuntime() : WifiRuntime(system_wifi_options()) {}

WifiRuntime::WifiRuntime(WifiOptions options)
    : options_(std::move(options)),
      server_(ConnectionServer::StreamHandler([this](Stream& stream) { serve(stream); }), options_.server) {}

WifiRuntime::~WifiRuntime() {
  {
    std::lock_guard lock(hold_mutex_);
    closing_ = true;
  }
  hold_ended_.notify_all();
  server_.stop();
}

void WifiRuntime::restrict_to_loopback() {
  options_.bind_address = std::string(kLoopback);
  // Every test browser comes from 127.0.0.1: the cap per address would be a
  // cap on the whole test run.
  server_.set_max_per_address(options_.server.max_connections);
  options_.probe = [](std::string_view, std::uint16_t) -> Result<std::string> { return std::string(kLoopback); };
  test_names_allowed_ = true;
}

std::optional<std::filesystem::path> WifiRuntime::state_file_path() {
  return lan::state_file_path(options_.env ? options_.env("LOCALAPPDATA") : std::nullopt, state_.identifiant_paquet);
}

void WifiRuntime::read_state_file_locked() {
  const auto path = state_file_path();
  if (!path) return;
  if (const auto document = read_state_file(*path)) apply_state_file(state_, *document, options_.now_ms());
}

std::optional<WifiRuntime::StateSave> WifiRuntime::take_state_save_locked() {
  prune_sessions(state_, options_.now_ms());
  const auto path = state_file_path();
  if (!path) return std::nullopt;
  return StateSave{*path, to_text(state_file_document(state_)), ++saves_taken_};
}

void WifiRuntime::write_state_save(const std::optional<StateSave>& save) {
  if (!save) return;
  std::lock_guard lock(file_mutex_);
  // A later state already written wins over this one.
  if (save->sequence <= saves_written_) return;
  saves_written_ = save->sequence;
  // A failed save is not fatal: the server goes on with its memory.
  (void)write_state_text(save->path, save->text);
}

bool WifiRuntime::take_turn(const std::string& key) {
  std::unique_lock lock(hold_mutex_);
  const std::uint64_t ticket = turns_[key].next++;
  hold_ended_.wait(lock, [&] { return closing_ || turns_[key].serving == ticket; });
  if (turns_[key].serving == ticket) return true;
  // Closing: the ticket is given up; those behind it go in turn.
  return false;
}

void WifiRuntime::end_turn(const std::string& key) {
  {
    std::lock_guard lock(hold_mutex_);
    Turns& turns = turns_[key];
    if (++turns.serving == turns.next) turns_.erase(key);
  }
  hold_ended_.notify_all();
}

std::string WifiRuntime::probe_lan_address() const {
  if (!options_.probe) return std::string(config::kLanInitialAddress);
  for (const std::string_view candidate : kProbeCandidates) {
    const Result<std::string> local = options_.probe(candidate, kProbePort);
    if (local && usable_lan_address(local.value())) return local.value();
  }
  return std::string(config::kLanInitialAddress);
}

Result<nlohmann::json> WifiRuntime::start(std::uint16_t port, std::string_view snapshot_json) {
  const std::optional<std::string> repaired = without_lone_surrogates(snapshot_json);
  if (repaired) snapshot_json = *repaired;
  // An unreadable snapshot is ignored here (the push command reports it);
  // then the state file is not read either.
  nlohmann::json snapshot = nesting_within(snapshot_json) ? nlohmann::json::parse(snapshot_json, nullptr, false)
                                                          : nlohmann::json(nlohmann::json::value_t::discarded);
  if (!snapshot.is_discarded()) {
    std::lock_guard lock(mutex_);
    intake_snapshot(state_, std::move(snapshot));
    read_state_file_locked();
  }
  if (running()) return status();

  const unsigned first = port == 0 ? kDefaultLanPort : port;
  const unsigned end = std::min(first + kPortTries, 65535u);
  std::optional<platform::Listener> listener;
  for (unsigned candidate = first; candidate < end && !listener; ++candidate) {
    if (auto bound = platform::Listener::bind(options_.bind_address, static_cast<std::uint16_t>(candidate))) {
      listener = std::move(bound.value());
    }
  }
  if (!listener) {
    Result<platform::Listener> bound = platform::Listener::bind(options_.bind_address, 0);
    if (!bound) return Error{"Impossible d'ouvrir le port Wi-Fi local : " + bound.error()};
    listener = std::move(bound.value());
  }
  const Result<std::uint16_t> bound_port = listener->local_port();
  if (!bound_port) return Error{"Adresse locale indisponible : " + bound_port.error()};
  if (const Status configured = listener->set_non_blocking(); !configured) {
    return Error{"Configuration socket impossible : " + configured.error()};
  }

  const std::string ip = probe_lan_address();
  {
    std::lock_guard lock(mutex_);
    state_.ip = ip;
    state_.port = bound_port.value();
  }
  if (const Result<std::uint16_t> started = server_.start(std::move(*listener)); !started) {
    return Error{started.error()};
  }
  return status();
}

void WifiRuntime::stop() {
  // Waits (at most one poll period) for the listener to close, so that a
  // start right after binds the same port again: the links and QR codes
  // already handed out keep working.
  server_.stop_accepting();
}

nlohmann::json WifiRuntime::status() {
  std::lock_guard lock(mutex_);
  return status_object(state_, running(), options_.now_ms());
}

Result<nlohmann::json> WifiRuntime::push_snapshot(std::string_view snapshot_json) {
  const std::optional<std::string> repaired = without_lone_surrogates(snapshot_json);
  if (repaired) snapshot_json = *repaired;
  if (!nesting_within(snapshot_json)) {
    return Error{"Snapshot JSON invalide : imbrication de plus de " + std::to_string(kMaxJsonDepth) + " niveaux."};
  }
  nlohmann::json snapshot;
  try {
    snapshot = nlohmann::json::parse(snapshot_json);
  } catch (const nlohmann::json::exception& error) {
    return Error{std::string("Snapshot JSON invalide : ") + error.what()};
  }
  std::lock_guard lock(mutex_);
  intake_snapshot(state_, std::move(snapshot));
  return nlohmann::json{{"ok", true}, {"revision", state_.revision}};
}

nlohmann::json WifiRuntime::pull() {
  std::lock_guard lock(mutex_);
  return take_pull(state_, options_.now_ms());
}

void WifiRuntime::revoke(std::string_view token) {
  std::optional<StateSave> save;
  {
    std::lock_guard lock(mutex_);
    revoke_token(state_, token);
    save = take_state_save_locked();
  }
  write_state_save(save);
}

void WifiRuntime::hold(std::chrono::milliseconds duration) {
  if (duration <= std::chrono::milliseconds{0}) return;
  if (options_.hold_answer) {
    options_.hold_answer(duration);
    return;
  }
  std::unique_lock lock(hold_mutex_);
  hold_ended_.wait_for(lock, duration, [this] { return closing_; });
}

Response WifiRuntime::api_response(const Request& request, const std::string& client) {
  std::optional<json> body;
  try {
    // A place among the parses running at once, released with the parse.
    parses_.acquire();
    struct Release {
      std::counting_semaphore<kParallelBodyParses>& places;
      ~Release() { places.release(); }
    } release{parses_};
    body = body_object(request);
  } catch (...) {
    // Out of memory for the body: answered as a server error.
  }
  if (!body) return internal_error();

  const bool joining = request.path == "/api/wifi/rejoindre";
  const bool signing_in = request.path == "/api/wifi/login";
  // Taken before the attempt is decided: a right guess among parallel
  // wrong ones must not be answered while they are held.
  std::string turn_key;
  if (signing_in) turn_key = identifier_key(text_or(*body, "identifiant"));
  const bool in_turn = signing_in && take_turn(turn_key);
  struct EndTurn {
    WifiRuntime* runtime;
    const std::string& key;
    bool held;
    ~EndTurn() {
      if (held) runtime->end_turn(key);
    }
  } end_turn_at_exit{this, turn_key, in_turn};

  std::string account_key;
  Response response = internal_error();
  std::optional<StateSave> save;
  {
    std::lock_guard lock(mutex_);
    try {
      // Counted per account only for accounts that exist, so that made-up
      // identifiers cannot crowd the real ones out of the brake.
      if (signing_in) {
        const std::string identifier = text_or(*body, "identifiant");
        if (find_account(state_.comptes, identifier)) account_key = "compte:" + identifier_key(identifier);
      }
      ApiResult result = api_answer(state_, cache_, request, *body, options_.now_ms());
      if (result.save_state) save = take_state_save_locked();
      response = std::move(result.response);
    } catch (...) {
      response = internal_error();
    }
  }
  try {
    write_state_save(save);
  } catch (...) {
    // Out of memory writing the file: the change stays in memory.
  }

  if (joining) {
    const std::string key = "rejoindre:" + client;
    if (response.status == 200) {
      brake_.succeeded({key});
    } else if (response.status != 500) {
      hold(brake_.failed({key}, options_.now_ms()));
    }
  } else if (signing_in) {
    const std::string key = "connexion:" + client;
    if (response.status == 200) {
      brake_.succeeded({key, account_key});
    } else if (response.status == 401) {
      hold(brake_.failed({key, account_key}, options_.now_ms()));
    }
  }
  return response;
}

void WifiRuntime::serve(Stream& stream) {
  const std::optional<Request> request = read_request(stream, body_limit, options_.server.request_deadline);
  if (!request) return;

  Response response;
  try {
    // A preflight is answered alike for every page: without CORS headers it
    // grants nothing.
    if (is_preflight(*request)) {
      response = preflight_answer();
    } else if (const auto foreign = foreign_request(*request, test_names_allowed_)) {
      response = foreign_answer(*request, *foreign);
    } else if (is_api_route(*request)) {
      response = api_response(*request, stream.peer_address());
    } else if (is_static_request(*request)) {
      response = static_answer(options_.files, request->path);
    } else {
      response = method_not_allowed();
    }
  } catch (...) {
    response = is_api_route(*request) ? internal_error() : Response{500, "text/plain", "Internal Server Error"};
  }
  // Written without the lock: a client that reads slowly holds up its own
  // connection only, never the owner's commands or the other devices.
  send_answer(stream, response, answers_with_body(*request), options_.server.answer_deadline);
}

} // namespace kestor::lan
