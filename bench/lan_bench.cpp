// Benchmarks of the LAN sharing server (built with the tests, never shipped).
//
//   kestor-lan-bench intake              snapshot intake, MB/s, for 1 000 /
//                                        10 000 / 50 000 records
//   kestor-lan-bench memory RECORDS      loads a snapshot of RECORDS records,
//                                        prints "PORT TOKEN RSS_KIB_AT_START"
//                                        and serves until killed (bench/lan.sh
//                                        fetches the snapshot, then reads the
//                                        peak memory)
//   kestor-lan-bench serve RECORDS FILE  starts the server on 127.0.0.1 with
//                                        such a snapshot, signs a collaborator
//                                        in, writes the exact body of GET
//                                        /api/wifi/snapshot to FILE, prints
//                                        "PORT TOKEN" and serves until killed
//   kestor-lan-bench burst               16 clients at once each post a 4 MiB
//                                        body of nested empty arrays to the
//                                        mutate, sign-in and join routes;
//                                        prints the peak memory it cost
//   kestor-lan-bench guesses SECONDS     wrong PINs for one account from 16
//                                        connections (4 addresses) for SECONDS;
//                                        prints the answers' rate once the
//                                        brake has reached its longest hold
//
// Records are realistic records of the five modules, generated from a fixed
// seed, with their system fields.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "commands.h"
#include "lan/wifi_commands.h"
#include "lan/wifi_runtime.h"
#include "platform/socket.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Generates one record per call for the five modules from a Mersenne Twister seeded once, so the
// same seed and the same sequence of calls always yield identical JSON; every record starts from
// system_fields and then gets the fields of its module.
class Records {
public:
  explicit Records(unsigned seed) : random_(seed) {}

  // module 0 to 3 select a layout and any other value falls to the default cash layout; n only
  // feeds the four-digit codes and the record version, all other values are drawn.
  json record(int module, int n) {
    json r = system_fields(n);
    switch (module) {
    case 0: {
      const int quantity = between(1, 400);
      const int price = between(25, 60) * 100;
      const int total = quantity * price;
      // paid is the whole total or the total divided by 2 to 4 in integer division, so
      // reste_a_payer is never negative: quantity 10 at 3000 gives 30000, paid 30000, 15000, 10000
      // or 7500.
      const int paid = between(0, 1) ? total : total / between(2, 4);
      // For the weight, between(18, 32) / 10.0 gives 1.8 to 3.2; std::to_string prints it as
      // "2.500000" and substr(0, 3) keeps "2.5".
      r.update({{"numero_bon", code("PMR-VT-", n)},
                {"date_vente", date()},
                {"date_livraison", date()},
                {"nom_client", pick({"Marché Central Adjamé", "Maquis Chez Tantie", "Hôtel du Plateau",
                                     "Boucherie Koné & Fils", "Supermarché Prosuma"})},
                {"categorie_vente", pick({"Poulets de chair vifs", "Poulets abattus & plumés", "Alvéoles œufs frais 30",
                                          "Poules pondeuses réforme", "Fiente avicole en sacs"})},
                {"conditionnement", pick({"Par tête vif / plumé", "Par alvéole de 30 œufs", "Par carton de 12 alvéoles",
                                          "Lot grossiste marché"})},
                {"quantite", quantity},
                {"prix_unitaire", price},
                {"montant_total", total},
                {"montant_verse", paid},
                {"reste_a_payer", total - paid},
                {"mode_paiement", payment()},
                {"statut",
                 pick({"Commandé / À livrer", "Livré & Payé comptant", "Livré / Solde dû", "Enlevé ferme & Soldé"})},
                {"observations", "Bande BND-PMR-" + std::to_string(between(1000, 9999)) + ", poids moyen " +
                                     std::to_string(between(18, 32) / 10.0).substr(0, 3) + " kg"}});
      break;
    }
    case 1: {
      const int cost = between(1500, 2500);
      // sale is cost plus 200 to 1500, so marge_unitaire always falls in 200 to 1500.
      const int sale = cost + between(200, 1500);
      r.update({{"code_bande", code("BND-PMR-", n)},
                {"designation", "Bâtiment " + std::to_string(between(1, 12)) + " – lot " + std::to_string(n)},
                {"type_bande", pick({"Poulets de chair démarrage", "Poulets de chair finition", "Poulettes pré-ponte",
                                     "Poules pondeuses en ponte", "Ferme mixte / Réforme"})},
                {"effectif_actuel", between(200, 5000)},
                {"mortalite_cumulee", between(0, 150)},
                {"cout_revient", cost},
                {"prix_unitaire", sale},
                {"marge_unitaire", sale - cost},
                {"statut", pick({"Bande saine & active", "Pic de ponte / Vente", "Vide sanitaire / Prêt",
                                 "Alerte sanitaire / Soins"})},
                {"observations", std::to_string(between(1, 70)) + " jours, ponte " + std::to_string(between(60, 95)) +
                                     " %, vaccin Gumboro fait"}});
      break;
    }
    case 2: {
      const int stock = between(0, 800);
      // valeur_stock is at most 800 * 25000 = 20 000 000, well within int.
      const int price = between(5, 250) * 100;
      r.update({{"code_intrant", code("PRV-PMR-", n)},
                {"designation", pick({"Provende démarrage 50 kg", "Maïs jaune concassé", "Coquillage calcium",
                                      "Vaccin Newcastle 1000 doses", "Copeaux de bois (sac)"})},
                {"categorie",
                 pick({"Provende démarrage poussins", "Provende croissance & finition", "Provende ponte & calcium",
                       "Vaccins, Anti-stress & Vitamines", "Alvéoles vides, Copeaux & Gaz"})},
                {"stock_actuel", stock},
                {"seuil_alerte", between(10, 100)},
                {"prix_unitaire", price},
                {"valeur_stock", stock * price},
                {"statut", pick({"Disponible", "Stock bas à racheter", "Rupture", "Réservé nouvelle bande"})},
                {"observations", "Autonomie " + std::to_string(between(2, 40)) + " jours, dépôt principal"}});
      break;
    }
    case 3:
      r.update({{"code_contact", code("CLI-PMR-", n)},
                {"nom_complet", pick({"Aminata Coulibaly", "Jean-Baptiste Kouassi", "Fatou N'Diaye",
                                      "Couvoir de l'Agnéby", "Dr Ouédraogo (vétérinaire)"})},
                {"categorie_contact",
                 pick({"Revendeur / Grossiste marché", "Rôtisserie, Maquis ou Hôtel", "Supermarché & Boulangerie",
                       "Couvoir poussins & Provenderie", "Vétérinaire avicole"})},
                {"telephone", "+225 07 " + std::to_string(between(10, 99)) + " " + std::to_string(between(10, 99)) +
                                  " " + std::to_string(between(10, 99)) + " " + std::to_string(between(10, 99))},
                {"marche_quartier", pick({"Adjamé", "Yopougon", "Treichville", "Abobo", "Cocody"})},
                {"conditions_info", "Paiement à " + std::to_string(between(0, 30)) + " jours"},
                {"statut", pick({"Client fidèle marché", "Grossiste régulier", "Couvoir / Fournisseur",
                                 "Vétérinaire partenaire"})},
                {"observations", "Livraison mardi et vendredi, calibre gros œufs"}});
      break;
    default: {
      const bool income = between(0, 1) == 1;
      // amount is a multiple of 500 from 2500 to 1 000 000; exactly one of montant_entree and
      // montant_sortie is non-zero.
      const int amount = between(5, 2000) * 500;
      r.update(
          {{"numero_piece", code("CAI-PMR-", n)},
           {"date_operation", date()},
           {"type_operation", pick({"Vente poulets de chair", "Vente alvéoles œufs & réforme",
                                    "Achat poussins d'un jour", "Achat provendes & maïs",
                                    "Vaccins, soins & désinfection", "Chauffage, électricité, copeaux & salaires"})},
           {"libelle_operation", "Bon n° " + std::to_string(between(100, 99999))},
           {"mode_paiement", payment()},
           {"montant_entree", income ? amount : 0},
           {"montant_sortie", income ? 0 : amount},
           {"statut", pick({"Validé", "À pointer", "Justificatif en attente"})},
           {"observations", "Reçu " + std::to_string(between(1000, 9999))}});
    }
    }
    return r;
  }

private:
  // A fresh distribution on each call, inclusive at both ends; it draws from the shared engine, so
  // every call advances the sequence.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string pick(std::initializer_list<const char*> options) {
    // options must hold at least one entry; each is equally likely.
    return *(options.begin() + between(0, static_cast<int>(options.size()) - 1));
  }

  std::string payment() {
    return pick({"Espèces", "MTN Mobile Money", "Airtel Money", "Orange Money", "Wave", "Virement bancaire"});
  }

  std::string code(const char* prefix, int n) {
    char digits[8];
    // n % 10000 keeps four digits, so codes repeat every 10 000 records: n = 12345 gives "2345".
    std::snprintf(digits, sizeof digits, "%04d", n % 10000);
    return prefix + std::string(digits);
  }

  std::string date() {
    char text[16];
    // Days stop at 28 so that every month gives a real date, in dd/mm/yyyy form.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", between(1, 28), between(1, 12), between(2024, 2026));
    return text;
  }

  // Fills the version-4 UUID pattern: each 'x' becomes a random hex digit, 'y' becomes one of 8,
  // 9, a or b, and the literal '4' stays.
  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string id = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    for (char& c : id) {
      if (c == 'x') c = hex[between(0, 15)];
      if (c == 'y') c = hex[8 + between(0, 3)];
    }
    return id;
  }

  json system_fields(int n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2026-%02d-%02dT%02d:%02d:%02d.%03dZ", between(1, 12), between(1, 28),
                  between(0, 23), between(0, 59), between(0, 59), between(0, 999));
    // The one stamp is used for both cree_le and modifie_le; version_enregistrement cycles 1 to 5
    // with n.
    return {{"id", uuid()},          {"op_uuid", uuid()},   {"version_enregistrement", 1 + n % 5},
            {"cree_le", stamp},      {"modifie_le", stamp}, {"est_exemple", false},
            {"est_formation", false}};
  }

  std::mt19937 random_;
};

// Table i receives the records of module i, so this order must match the cases of Records::record.
constexpr const char* kTables[] = {"ventes_avicoles", "bandes_poulailler", "stocks_avicoles", "clients_partenaires",
                                   "caisse_avicole"};

// The owner's account, one collaborator (PIN hash "1…1") and the records.
std::string snapshot_text(int records) {
  // A fixed seed, so every mode and every run builds the same snapshot for a given record count.
  Records generator(20261213);
  json tables = json::object();
  for (const char* table : kTables)
    tables[table] = json::array();
  // Round robin: record n goes to table n % 5 with layout n % 5, so 10 000 records give 2000 per
  // table.
  for (int n = 0; n < records; ++n)
    tables[kTables[n % 5]].push_back(generator.record(n % 5, n));
  // The owner account has no PIN fields; the collaborator's pin_hash_hex is the very value sign_in
  // posts, so that sign-in succeeds while the wrong hash in guesses fails.
  const json snapshot = {
      {"app_nom", "KESTOR Plumora"},
      {"app_version", "1.0.1"},
      {"identifiant_paquet", "com.kestor.plumora"},
      {"structure", {{"nomOrganisme", "Ferme Avicole du Plateau"}, {"pays", "CI"}, {"devise", "FCFA"}}},
      {"comptes",
       {{{"id", "c-patron"}, {"identifiant", "Patron"}, {"role", "proprietaire"}, {"actif", true}},
        {{"id", "c-awa"},
         {"identifiant", "awa"},
         {"nom_complet", "Awa Traoré"},
         {"role", "operateur"},
         {"actif", true},
         {"sel_hex", "0123456789abcdef0123456789abcdef"},
         {"pin_hash_hex", std::string(64, '1')}}}},
      {"invitations", json::array()},
      {"tables", tables},
      {"tombstones", json::array()},
  };
  // Compact dump without indentation; its size is the JSON (MB) column of intake.
  return snapshot.dump();
}

// Reads /proc/self/status, so Linux only; returns the number after the key in the kB the file
// reports (std::stol skips the spaces and stops at " kB"), or -1 when the key is absent or the
// file cannot be read.
long status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return -1;
}

// One request per connection: it reads until read returns zero or less, so it depends on the
// server closing after its answer. An empty string means the connection failed, and the 30 s
// time-outs bound each read and write.
std::string http_exchange(std::uint16_t port, const std::string& request) {
  auto connection = kestor::platform::Connection::connect("127.0.0.1", port);
  if (!connection) return {};
  connection.value().set_timeouts(std::chrono::seconds(30));
  connection.value().write_all(request);
  std::string answer;
  char buf[65536];
  for (long got; (got = connection.value().read(buf, sizeof buf)) > 0;)
    answer.append(buf, static_cast<std::size_t>(got));
  return answer;
}

std::string body_of(const std::string& answer) {
  // The body is everything after the first blank line, taken as is, with no decoding of the
  // transfer.
  return answer.substr(answer.find("\r\n\r\n") + 4);
}

// Starts the loopback server through the command table, as the window does.
std::uint16_t start_server(kestor::CommandTable& table, const std::string& snapshot) {
  // Port 0 lets the system pick a free port; on failure the benchmark prints the error and exits
  // with status 1.
  const auto status = table.invoke("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", snapshot}});
  if (!status) {
    std::fprintf(stderr, "démarrage impossible : %s\n", status.error().c_str());
    std::exit(1);
  }
  // The command returns a JSON string that itself holds JSON, hence get<std::string> before parse
  // and the read of "port".
  return json::parse(status.value().get<std::string>()).at("port").get<std::uint16_t>();
}

std::string sign_in(std::uint16_t port) {
  const std::string body = json({{"identifiant", "awa"}, {"pin_hash_hex", std::string(64, '1')}}).dump();
  const std::string answer = http_exchange(
      port, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  // A body without "token" makes json throw, which ends the benchmark.
  return json::parse(body_of(answer)).at("token").get<std::string>();
}

double median(std::vector<double> values) {
  // values is a copy, so sorting leaves the caller's samples alone; with 9 runs index 4 is the
  // true middle.
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// For each size it times the same text pushed straight into the runtime and sent through the
// command table as a JSON request, then prints the median milliseconds and MB/s of each path.
int intake() {
  std::printf("%-8s %10s %12s %10s %14s %10s\n", "records", "JSON (MB)", "intake (ms)", "MB/s", "command (ms)", "MB/s");
  for (const int records : {1000, 10000, 50000}) {
    const std::string text = snapshot_text(records);
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    kestor::lan::WifiRuntime runtime;
    kestor::CommandTable table;
    kestor::lan::install_wifi_commands(table, runtime);
    // The snapshot becomes a string inside the request, so the command path must also parse the
    // escaped copy of the whole snapshot.
    const std::string call = json({{"cmd", "maj_snapshot_wifi"}, {"args", {{"snapshotJson", text}}}}).dump();
    std::vector<double> direct, command;
    // Fewer runs at 50 000 records to bound the time; both counts are odd, so the median is a real
    // sample.
    const int runs = records >= 50000 ? 5 : 9;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      if (!runtime.push_snapshot(text)) return 1;
      direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      t0 = Clock::now();
      if (!table.invoke_request(call)) return 1;
      command.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // MB/s is megabytes over seconds: 20 MB in 400 ms gives 50 MB/s.
    const double d = median(direct), c = median(command);
    std::printf("%-8d %10.2f %12.1f %10.1f %14.1f %10.1f\n", records, megabytes, d, megabytes / (d / 1000), c,
                megabytes / (c / 1000));
  }
  return 0;
}

volatile std::sig_atomic_t g_stop = 0;

// Captureless lambdas convert to the function pointers std::signal takes; the 100 ms poll lets the
// process end within about that time of SIGTERM or SIGINT.
void wait_for_signal() {
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  std::signal(SIGINT, [](int) { g_stop = 1; });
  while (!g_stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Loads the snapshot as the window would (start, then the periodic push of
// the same text), prints "PORT TOKEN RSS_KIB_AT_START" and serves until
// killed; the caller fetches the snapshot from outside and reads the
// process's peak memory.
int memory(int records) {
  // Taken before the app state and the snapshot exist, and printed as the third field so the
  // script can subtract it from the peak.
  const long baseline = status_kib("VmRSS:");
  kestor::AppState state;
  state.wifi.restrict_to_loopback();
  kestor::CommandTable table;
  kestor::install_commands(table, state, kestor::system_file_services());
  std::uint16_t port = 0;
  {
    const std::string text = snapshot_text(records);
    port = start_server(table, text);
    // The second push of the same text mirrors the window's periodic update after the start.
    if (!table.invoke("maj_snapshot_wifi", {{"snapshotJson", text}})) return 1;
  }
  std::printf("%u %s %ld\n", static_cast<unsigned>(port), sign_in(port).c_str(), baseline);
  std::fflush(stdout);
  wait_for_signal();
  return 0;
}

int serve(int records, const char* body_file) {
  kestor::AppState state;
  state.wifi.restrict_to_loopback();
  kestor::CommandTable table;
  kestor::install_commands(table, state, kestor::system_file_services());
  // The snapshot text is a temporary and dies once start_server returns.
  const std::uint16_t port = start_server(table, snapshot_text(records));
  const std::string token = sign_in(port);
  // Binary mode writes the body byte for byte, with no newline translation.
  std::ofstream(body_file, std::ios::binary)
      << body_of(http_exchange(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
  std::printf("%u %s\n", static_cast<unsigned>(port), token.c_str());
  std::fflush(stdout);
  wait_for_signal();
  return 0;
}

// Sixteen 4 MiB bodies of "[]," at once, spread over three routes: the
// process's peak resident set before and after, and the time it took.
int burst() {
  kestor::AppState state;
  state.wifi.restrict_to_loopback();
  kestor::CommandTable table;
  kestor::install_commands(table, state, kestor::system_file_services());
  const std::uint16_t port = start_server(table, snapshot_text(100));
  const std::string token = sign_in(port);
  // From "{\"a\":[" (6 bytes), "[]," is added while the size plus 5 stays under 4 MiB, which stops
  // at 4194300; the closing "[]]}" brings the body to exactly 4194304 bytes.
  std::string bomb = R"({"a":[)";
  while (bomb.size() + 5 < 4194304)
    bomb += "[],";
  bomb += "[]]}";
  // i % 3 spreads the 16 clients: 6 to mutate, 5 to login and 5 to rejoindre.
  const char* routes[] = {"/api/wifi/mutate", "/api/wifi/login", "/api/wifi/rejoindre"};
  // VmHWM is the process's peak resident set so far, so the before and after values bracket what
  // the burst cost.
  const long before = status_kib("VmHWM:");
  const auto t0 = Clock::now();
  std::vector<std::thread> clients;
  std::vector<std::string> answers(16);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Everything is captured by reference except i; each thread writes only its own answers slot,
    // so no lock is needed.
    clients.emplace_back([&, i] {
      answers[i] =
          http_exchange(port, std::string("POST ") + routes[i % 3] + " HTTP/1.1\r\nAuthorization: Bearer " + token +
                                  "\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb);
    });
  }
  for (std::thread& client : clients)
    client.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  for (const std::string& answer : answers)
    if (answer.rfind("HTTP/1.1 4", 0) != 0) return 1; // each is refused like an empty body
  std::printf("16 bodies of %.1f MiB: peak RSS %.1f MiB before, %.1f MiB after, %.2f s\n",
              static_cast<double>(bomb.size()) / 1048576, static_cast<double>(before) / 1024,
              static_cast<double>(status_kib("VmHWM:")) / 1024, seconds);
  return 0;
}

// An attacker on the Wi-Fi guessing one account's PIN: 16 connections from
// 4 loopback addresses send wrong PINs back to back, with the real holds.
int guesses(int seconds) {
  constexpr int kAddresses = 4;
  // 4 addresses of 4 connections each give 16 clients.
  constexpr int kPerAddress = 4;
  std::vector<double> answered; // seconds since the start, in answer order
  // Guards answered, which all clients append to.
  std::mutex answered_mutex;
  std::atomic<bool> stop{false};
  // t0 is taken before the server starts, so the timestamps include its start-up.
  const auto t0 = Clock::now();
  std::vector<std::thread> clients;
  {
    kestor::AppState state;
    state.wifi.restrict_to_loopback();
    kestor::CommandTable table;
    kestor::install_commands(table, state, kestor::system_file_services());
    const std::uint16_t port = start_server(table, snapshot_text(10));
    // 64 '9' characters against the stored 64 '1', so every answer is expected to be a 401.
    const std::string body = json({{"identifiant", "awa"}, {"pin_hash_hex", std::string(64, '9')}}).dump();
    const std::string request =
        "POST /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    for (int a = 0; a < kAddresses; ++a) {
      for (int c = 0; c < kPerAddress; ++c) {
        clients.emplace_back([&, a] {
          const std::string from = "127.0.0." + std::to_string(a + 2);
          while (!stop) {
            auto connection = kestor::platform::Connection::connect("127.0.0.1", port, from);
            if (!connection) return;
            // 600 s so that a held answer, at most 10 s, never ends as a read time-out.
            connection.value().set_timeouts(std::chrono::seconds(600));
            connection.value().write_all(request);
            std::string answer;
            char buf[4096];
            for (long got; (got = connection.value().read(buf, sizeof buf)) > 0;)
              answer.append(buf, static_cast<std::size_t>(got));
            // A thread ends on any answer other than 401 or once stop is set; answers that arrive
            // after stop are not counted.
            if (stop || answer.rfind("HTTP/1.1 401", 0) != 0) return;
            std::lock_guard lock(answered_mutex);
            answered.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
          }
        });
      }
    }
    // The clients run for the whole requested time while the main thread sleeps.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    // The runtime goes here: held answers and waiting turns end at once.
  }
  for (std::thread& client : clients)
    client.join();
  std::lock_guard lock(answered_mutex);
  std::printf("%zu wrong PINs answered in %d s from %d connections (%d addresses)\n", answered.size(), seconds,
              kAddresses * kPerAddress, kAddresses);
  // The steady rate: answers after the hold has reached its longest
  // (5 free failures, then 1 s more each, up to 10 s).
  constexpr std::size_t kRampAnswers = 5 + 10;
  // The first 15 answers are the 5 free ones and the 10 growing holds of 1 s to 10 s; at least 2
  // more are needed for a span.
  if (answered.size() < kRampAnswers + 2) {
    std::printf("run too short to reach the longest hold\n");
    return 0;
  }
  // The span runs from the 15th answer to the last: 115 answers with the 15th at 15 s and the last
  // at 1015 s give 100 / 1000 = 0.1 guesses/s.
  const double span = answered.back() - answered[kRampAnswers - 1];
  const double rate = static_cast<double>(answered.size() - kRampAnswers) / span;
  std::printf("steady rate: %.3f guesses/s per account (%zu answers over %.1f s)\n", rate,
              answered.size() - kRampAnswers, span);
  // At 0.1 guesses/s, 1e6 guesses take 1e7 s, about 116 days.
  std::printf("exhausting 1 000 000 PINs: %.0f days\n", 1e6 / rate / 86400);
  return 0;
}

} // namespace

// Unknown modes or missing arguments print the usage and return 2; std::stoi throws on a count
// that is not a number.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "intake") return intake();
  if (mode == "memory" && argc > 2) return memory(std::stoi(argv[2]));
  if (mode == "serve" && argc > 3) return serve(std::stoi(argv[2]), argv[3]);
  if (mode == "burst") return burst();
  if (mode == "guesses" && argc > 2) return guesses(std::stoi(argv[2]));
  std::fprintf(stderr, "usage: kestor-lan-bench intake | memory RECORDS | serve RECORDS BODY_FILE | burst\n");
  return 2;
}
