// A large snapshot handed to the start and push commands in parts: the
// deposits themselves (joining, ending, bounds) and the deposit commands next
// to the one-call commands they stand for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.h"
#include "lan/snapshot_deposits.h"
#include "lan/wifi_commands.h"
#include "wifi_test_support.h"

namespace kestor::lan::testing {
namespace {

constexpr std::string_view kUnknown = "Dépôt de snapshot inconnu ou expiré.";

TEST(SnapshotDeposits, PartsAreJoinedExactlyAndTakenOnce) {
  SnapshotDeposits deposits;
  const Result<std::string> id = deposits.begin();
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id.value().size(), 32u);
  EXPECT_EQ(id.value().find_first_not_of("0123456789abcdef"), std::string::npos) << id.value();
  const Result<std::string> other = deposits.begin();
  ASSERT_TRUE(other);
  EXPECT_NE(other.value(), id.value());

  const std::vector<std::string> parts = {"{\"nom\":\"Awa Trao", "r\xC3\xA9\"", "", ",\"n\":[1,2]}"};
  for (const std::string& part : parts)
    ASSERT_TRUE(deposits.append(id.value(), part));
  EXPECT_EQ(deposits.total_size(), std::string("{\"nom\":\"Awa Traoré\",\"n\":[1,2]}").size());
  const Result<std::string> text = deposits.take(id.value());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), "{\"nom\":\"Awa Traoré\",\"n\":[1,2]}");

  // Taken: gone. An empty deposit is a deposit like any other.
  EXPECT_EQ(deposits.take(id.value()).error(), kUnknown);
  EXPECT_EQ(deposits.append(id.value(), "x").error(), kUnknown);
  EXPECT_EQ(deposits.take(other.value()).value(), "");
  EXPECT_EQ(deposits.open_count(), 0u);
  EXPECT_EQ(deposits.total_size(), 0u);
}

TEST(SnapshotDeposits, UnknownAbandonedAndFailedIdsAreRefused) {
  SnapshotDeposits deposits({.max_open = 2, .max_part = 8, .max_total = 100});
  EXPECT_EQ(deposits.append("inconnu", "x").error(), kUnknown);
  EXPECT_EQ(deposits.take("").error(), kUnknown);

  const std::string abandoned = deposits.begin().value();
  ASSERT_TRUE(deposits.append(abandoned, "12345678"));
  deposits.abandon(abandoned);
  deposits.abandon(abandoned); // already ended: nothing to do
  deposits.abandon("inconnu");
  EXPECT_EQ(deposits.take(abandoned).error(), kUnknown);

  // A part over the limit ends its deposit: the rest must not be takeable.
  const std::string failed = deposits.begin().value();
  ASSERT_TRUE(deposits.append(failed, "{\"a\":"));
  const Status oversize = deposits.append(failed, "123456789");
  ASSERT_FALSE(oversize);
  EXPECT_EQ(oversize.error(), "Morceau de snapshot trop volumineux (8 octets au plus).");
  EXPECT_EQ(deposits.append(failed, "1}").error(), kUnknown);
  EXPECT_EQ(deposits.take(failed).error(), kUnknown);
  EXPECT_EQ(deposits.open_count(), 0u);
  EXPECT_EQ(deposits.total_size(), 0u);

  // The real limit, in the words the page shows.
  SnapshotDeposits real;
  const std::string id = real.begin().value();
  ASSERT_TRUE(real.append(id, std::string(4u << 20, ' ')));
  EXPECT_EQ(real.append(id, std::string((4u << 20) + 1, ' ')).error(),
            "Morceau de snapshot trop volumineux (4 Mio au plus).");
}

TEST(SnapshotDeposits, OpenDepositsAndTheirTextAreBounded) {
  SnapshotDeposits deposits({.max_open = 2, .max_part = 10, .max_total = 25});
  const std::string first = deposits.begin().value();
  ASSERT_TRUE(deposits.append(first, std::string(10, 'a')));
  const std::string second = deposits.begin().value();
  ASSERT_TRUE(deposits.append(second, std::string(10, 'b')));

  // A third deposit drops the oldest.
  const std::string third = deposits.begin().value();
  EXPECT_EQ(deposits.open_count(), 2u);
  EXPECT_EQ(deposits.total_size(), 10u);
  EXPECT_EQ(deposits.append(first, "a").error(), kUnknown);

  // Room for a part is made by dropping older deposits.
  ASSERT_TRUE(deposits.append(third, std::string(10, 'c')));
  ASSERT_TRUE(deposits.append(third, std::string(10, 'c')));
  EXPECT_EQ(deposits.open_count(), 1u);
  EXPECT_EQ(deposits.total_size(), 20u);
  EXPECT_EQ(deposits.take(second).error(), kUnknown);

  // A deposit that alone would pass the total is refused and ended.
  const Status too_large = deposits.append(third, std::string(6, 'c'));
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "Snapshot trop volumineux (25 octets au plus).");
  EXPECT_EQ(deposits.take(third).error(), kUnknown);
  EXPECT_EQ(deposits.total_size(), 0u);

  // A newer deposit is never dropped to make room for an older one.
  const std::string older = deposits.begin().value();
  const std::string newer = deposits.begin().value();
  ASSERT_TRUE(deposits.append(newer, std::string(10, 'n')));
  ASSERT_TRUE(deposits.append(newer, std::string(10, 'n')));
  EXPECT_EQ(deposits.append(older, std::string(10, 'o')).error(),
            "Snapshots en attente trop volumineux (25 octets au plus en tout).");
  EXPECT_EQ(deposits.take(older).error(), kUnknown);
  EXPECT_EQ(deposits.take(newer).value(), std::string(20, 'n'));
  EXPECT_EQ(deposits.total_size(), 0u);
}

// Two runtimes side by side: one fed through deposits, the other through the
// one-call commands; whatever the first answers, the second must too.
class WifiDepositCommandsTest : public WifiServerTest {
protected:
  void SetUp() override {
    // No state file: the twins must not share one.
    make_runtime(false);
    twin = std::make_unique<WifiRuntime>(test_options(false));
    install_wifi_commands(table, *runtime);
    install_wifi_commands(twin_table, *twin);
  }

  void TearDown() override {
    twin.reset();
    WifiServerTest::TearDown();
  }

  // Deposits `text` in `parts` pieces cut between characters; returns the id.
  std::string deposit(std::string_view text, std::size_t parts = 3) {
    const CommandResult id = table.invoke("debuter_depot_wifi", json::object());
    EXPECT_TRUE(id) << id.error();
    if (!id) return "";
    std::size_t from = 0;
    for (std::size_t i = 1; i <= parts; ++i) {
      std::size_t to = i == parts ? text.size() : text.size() * i / parts;
      while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
        ++to;
      const CommandResult added = table.invoke(
          "ajouter_depot_wifi", {{"id", id.value()}, {"texte", std::string(text.substr(from, to - from))}});
      EXPECT_TRUE(added) << added.error();
      from = to;
    }
    return id.value().get<std::string>();
  }

  // A status without what differs between twins: the port, and the
  // sessions' random tokens.
  static json without_port(const CommandResult& result) {
    EXPECT_TRUE(result) << result.error();
    if (!result) return nullptr;
    json status = json::parse(result.value().get<std::string>());
    status.erase("port");
    status.erase("url_base");
    for (json& session : status.at("sessions"))
      session.erase("token");
    return status;
  }

  // What a signed-in collaborator sees on a server.
  static json seen_by_awa(std::uint16_t server) {
    const json credentials = {
        {"identifiant", "awa"}, {"pin_hash_hex", hash_of('1')}, {"mot_de_passe_hash_hex", hash_of('2')}};
    const Answer login = parse_answer(raw_exchange(server, post("/api/wifi/login", credentials.dump())).bytes);
    EXPECT_EQ(login.status, 200) << login.body;
    if (login.status != 200) return nullptr;
    const std::string token = login.body.at("token").get<std::string>();
    return {{"info", parse_answer(raw_exchange(server, get("/api/wifi/info")).bytes).body},
            {"snapshot", parse_answer(raw_exchange(server, get("/api/wifi/snapshot", token)).bytes).body}};
  }

  std::unique_ptr<WifiRuntime> twin;
  CommandTable table;
  CommandTable twin_table;
};

TEST_F(WifiDepositCommandsTest, StartAndPushThroughADepositMatchTheOneCallCommands) {
  const std::string snapshot = sample_snapshot().dump();
  const CommandResult started =
      table.invoke("demarrer_serveur_wifi_depot", {{"port", 65535}, {"depot", deposit(snapshot)}});
  const CommandResult twin_started =
      twin_table.invoke("demarrer_serveur_wifi", {{"port", 65535}, {"snapshotJson", snapshot}});
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(without_port(started), without_port(twin_started));
  ASSERT_TRUE(runtime->running());
  const auto port_of = [](const CommandResult& r) { return json::parse(r.value().get<std::string>()).at("port"); };
  const json seen = seen_by_awa(port_of(started));
  EXPECT_EQ(seen.at("snapshot").at("tables"), sample_snapshot().at("tables"));
  EXPECT_EQ(seen, seen_by_awa(port_of(twin_started)));

  json changed = sample_snapshot();
  changed["structure"]["nomOrganisme"] = "Ferme Avicole de Bafoussam — Élevage";
  changed["tables"]["ventes_avicoles"][0]["nom_client"] = "Boutique Kanté 😀";
  const std::string text = changed.dump();
  const CommandResult pushed = table.invoke("maj_snapshot_wifi_depot", {{"depot", deposit(text, 7)}});
  const CommandResult twin_pushed = twin_table.invoke("maj_snapshot_wifi", {{"snapshotJson", text}});
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(pushed.value(), twin_pushed.value());
  EXPECT_EQ(pushed.value(), R"({"ok":true,"revision":3})");
  const json after = seen_by_awa(port_of(started));
  EXPECT_EQ(after.at("snapshot").at("structure").at("nomOrganisme"), "Ferme Avicole de Bafoussam — Élevage");
  EXPECT_EQ(after, seen_by_awa(port_of(twin_started)));

  // A snapshot the push refuses is refused in the same words, and changes nothing.
  for (const std::string& bad :
       {std::string("{\"comptes\":["), "{\"structure\":{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}}"}) {
    SCOPED_TRACE(bad);
    const CommandResult refused = table.invoke("maj_snapshot_wifi_depot", {{"depot", deposit(bad, 2)}});
    const CommandResult twin_refused = twin_table.invoke("maj_snapshot_wifi", {{"snapshotJson", bad}});
    ASSERT_FALSE(refused);
    ASSERT_FALSE(twin_refused);
    EXPECT_EQ(refused.error(), twin_refused.error());
  }
  EXPECT_EQ(runtime->status().at("revision"), 3);

  // An unreadable snapshot is ignored by a start, as by the one-call start.
  EXPECT_EQ(without_port(table.invoke("demarrer_serveur_wifi_depot", {{"port", 0}, {"depot", deposit("pas du json")}})),
            without_port(twin_table.invoke("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", "pas du json"}})));
}

TEST_F(WifiDepositCommandsTest, ADepositServesOnceWhateverTheOutcome) {
  const std::string snapshot = sample_snapshot().dump();

  // Unknown deposit: the server is not started with nothing.
  const CommandResult unknown = table.invoke("demarrer_serveur_wifi_depot", {{"port", 65535}, {"depot", "0123"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), kUnknown);
  EXPECT_FALSE(runtime->running());

  // A refused port consumes the deposit all the same.
  const std::string refused = deposit(snapshot);
  const CommandResult bad_port = table.invoke("demarrer_serveur_wifi_depot", {{"port", 70000}, {"depot", refused}});
  ASSERT_FALSE(bad_port);
  EXPECT_EQ(bad_port.error(),
            "Argument « port » invalide pour la commande demarrer_serveur_wifi_depot (entier de 0 à 65535 attendu).");
  EXPECT_EQ(table.invoke("maj_snapshot_wifi_depot", {{"depot", refused}}).error(), kUnknown);

  const std::string used = deposit(snapshot);
  ASSERT_TRUE(table.invoke("maj_snapshot_wifi_depot", {{"depot", used}}));
  EXPECT_EQ(table.invoke("maj_snapshot_wifi_depot", {{"depot", used}}).error(), kUnknown);
  EXPECT_EQ(table.invoke("demarrer_serveur_wifi_depot", {{"port", 65535}, {"depot", used}}).error(), kUnknown);
  EXPECT_FALSE(runtime->running());

  // A part over 4 MiB ends its deposit; an abandon after that is harmless.
  const std::string id = table.invoke("debuter_depot_wifi", json::object()).value().get<std::string>();
  ASSERT_TRUE(table.invoke("ajouter_depot_wifi", {{"id", id}, {"texte", snapshot}}));
  const CommandResult oversize =
      table.invoke("ajouter_depot_wifi", {{"id", id}, {"texte", std::string((4u << 20) + 1, ' ')}});
  ASSERT_FALSE(oversize);
  EXPECT_EQ(oversize.error(), "Morceau de snapshot trop volumineux (4 Mio au plus).");
  EXPECT_EQ(table.invoke("abandonner_depot_wifi", {{"id", id}}).value(), nullptr);
  EXPECT_EQ(table.invoke("maj_snapshot_wifi_depot", {{"depot", id}}).error(), kUnknown);

  // An abandoned deposit cannot be pushed.
  const std::string abandoned = deposit(snapshot);
  EXPECT_EQ(table.invoke("abandonner_depot_wifi", {{"id", abandoned}}).value(), nullptr);
  EXPECT_EQ(table.invoke("maj_snapshot_wifi_depot", {{"depot", abandoned}}).error(), kUnknown);
  EXPECT_EQ(runtime->status().at("revision"), 2) << "only the one push that had a whole deposit counts";

  // Arguments are checked like those of every command.
  EXPECT_EQ(table.invoke("maj_snapshot_wifi_depot", json::object()).error(),
            "Argument « depot » manquant pour la commande maj_snapshot_wifi_depot.");
  EXPECT_EQ(table.invoke("ajouter_depot_wifi", {{"id", id}, {"texte", 3}}).error(),
            "Argument « texte » invalide pour la commande ajouter_depot_wifi (texte attendu).");
}

} // namespace
} // namespace kestor::lan::testing
