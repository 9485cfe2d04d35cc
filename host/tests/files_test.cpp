#include "files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app.h"
#include "base64.h"

namespace fs = std::filesystem;
using kestor::FileServices;

namespace {

struct FakeSystem {
  std::map<std::string, std::string> vars;
  fs::path temp = "/tmp/kestor-temp";
  std::vector<std::string> opened;
  bool open_fails = false;

  FileServices services() {
    return {[this](const char* name) -> std::optional<std::string> {
              auto it = vars.find(name);
              if (it == vars.end()) return std::nullopt;
              return it->second;
            },
            [this] { return temp; },
            [this](const std::string& target) -> kestor::Status {
              opened.push_back(target);
              if (open_fails) return kestor::Error{"No such file or directory"};
              return kestor::success();
            }};
  }
};

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestor-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

} // namespace

TEST(SanitizeName, FileNames) {
  struct Row {
    const char* input;
    const char* expected;
  };
  const Row rows[] = {
      {"../x.csv", "_x.csv"},
      {"a..b.pdf", "document-kestor.pdf"},
      {"Fiche été.pdf", "Fiche _t_.pdf"},
      {"rapport 2026-12_v2.csv", "rapport 2026-12_v2.csv"},
      {"  .cache.  ", "cache"},
      {"", "document-kestor.pdf"},
      {"...", "document-kestor.pdf"},
      {"   ", "document-kestor.pdf"},
      {"C:\\Windows\\x.pdf", "C__Windows_x.pdf"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"œuf€.pdf", "_uf_.pdf"},
      {"nul\x01.pdf", "nul_.pdf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(kestor::sanitize_name(row.input, "document-kestor.pdf"), row.expected);
  }
  EXPECT_EQ(kestor::sanitize_name("KESTOR Plumora", "KESTOR"), "KESTOR Plumora");
  EXPECT_EQ(kestor::sanitize_name("..", "KESTOR"), "KESTOR");
}

TEST(Base64, StrictDecoding) {
  struct Row {
    const char* input;
    bool ok;
    std::string expected;
  };
  const Row rows[] = {
      {"", true, ""},
      {"YTtiDQo=", true, "a;b\r\n"},
      {"QUJD", true, "ABC"},
      {"QQ==", true, "A"},
      {"QQ", true, "A"},
      {"QQ==ignored after padding", true, "A"},
      {"+/8=", true, "\xfb\xff"},
      {"QUJD\n", false, ""},
      {"QU JD", false, ""},
      {"QUJD\r\n", false, ""},
      {"QU-_", false, ""},
      {"é", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    auto decoded = kestor::base64_decode_strict(row.input);
    ASSERT_EQ(decoded.ok(), row.ok);
    if (row.ok) {
      EXPECT_EQ(decoded.value(), row.expected);
    } else {
      EXPECT_EQ(decoded.error(), "Caractère base64 invalide");
    }
  }
  std::string all;
  for (int i = 0; i < 256; ++i)
    all += static_cast<char>(i);
  for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kestor::base64_decode_strict(kestor::base64_encode(all.substr(0, n))).value(), all.substr(0, n));
  }
}

TEST(BaseFolder, ChosenFromEnvironment) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> vars;
    fs::path expected;
  };
  const Row rows[] = {
      {"profile wins", {{"USERPROFILE", "/p"}, {"HOME", "/h"}, {"LOCALAPPDATA", "/l"}}, "/p/Documents"},
      {"home when no profile", {{"HOME", "/h"}, {"LOCALAPPDATA", "/l"}}, "/h/Documents"},
      {"local app data", {{"LOCALAPPDATA", "/l"}}, "/l"},
      {"temp folder last", {}, "/tmp/kestor-temp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSystem sys;
    sys.vars = row.vars;
    EXPECT_EQ(kestor::base_folder(sys.services()), row.expected);
  }
}

TEST_F(TempDir, SavesUnderDocumentsAndOpensWhenAsked) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  auto saved =
      kestor::save_file({"KESTOR Plumora", "liste.csv", kestor::base64_encode("a;b\r\n"), false}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  const fs::path expected = dir_ / "Documents" / "KESTOR Plumora" / "liste.csv";
  EXPECT_EQ(saved.value(), expected.string());
  EXPECT_EQ(slurp(expected), "a;b\r\n");
  EXPECT_TRUE(sys.opened.empty());

  // Same name again replaces the file; the opener failing does not fail the save.
  sys.open_fails = true;
  saved = kestor::save_file({"KESTOR Plumora", "liste.csv", kestor::base64_encode("x"), true}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(slurp(expected), "x");
  EXPECT_EQ(sys.opened, std::vector<std::string>{expected.string()});
}

TEST_F(TempDir, EmptyContentWritesEmptyFileAndNamesAreSanitised) {
  FakeSystem sys;
  sys.vars["USERPROFILE"] = dir_.string();
  auto saved = kestor::save_file({"../../etc", "../vide.csv", "", false}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value(), (dir_ / "Documents" / "KESTOR" / "_vide.csv").string());
  EXPECT_TRUE(fs::exists(saved.value()));
  EXPECT_EQ(fs::file_size(saved.value()), 0u);
}

TEST_F(TempDir, FailuresCarryTheirMessageAndWriteNothing) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();

  auto bad = kestor::save_file({"KESTOR", "a.csv", "YWJj\n", false}, sys.services());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(dir_ / "Documents"));

  // A file where the folder should be.
  fs::create_directories(dir_ / "Documents");
  std::ofstream(dir_ / "Documents" / "KESTOR") << "x";
  auto blocked = kestor::save_file({"KESTOR", "a.csv", "", false}, sys.services());
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().starts_with("Création dossier impossible : ")) << blocked.error();
  EXPECT_GT(blocked.error().size(), std::string("Création dossier impossible : ").size());

  // A directory where the file should be.
  fs::create_directories(dir_ / "Documents" / "K2" / "a.csv");
  auto unwritable = kestor::save_file({"K2", "a.csv", "", false}, sys.services());
  ASSERT_FALSE(unwritable.ok());
  EXPECT_TRUE(unwritable.error().starts_with("Écriture fichier impossible : ")) << unwritable.error();
}

// A disk that fills up part-way through a save: the process may write at most
// 4 KiB per file, and the new content is larger.
TEST_F(TempDir, FailedWriteKeepsThePreviousFileWhole) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR";
  fs::create_directories(folder);
  const std::string previous = "numero;client\nBV-001;Marché Central\n";
  std::ofstream(folder / "ventes.csv", std::ios::binary) << previous;

  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // Beyond the limit write() fails with EFBIG instead of raising SIGXFSZ.
  const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = kestor::save_file(
      {"KESTOR", "ventes.csv", kestor::base64_encode(std::string(64 * 1024, 'x')), false}, sys.services());
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Écriture fichier impossible : ")) << result.error();
  std::ifstream in(folder / "ventes.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previous);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ventes.csv"}) << "a temporary file was left behind";

  // And a save that fits replaces the file whole.
  const auto replaced =
      kestor::save_file({"KESTOR", "ventes.csv", kestor::base64_encode("neuf"), false}, sys.services());
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  std::ifstream again(folder / "ventes.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "neuf");
  EXPECT_EQ(fs::status(folder / "ventes.csv").permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(ExternalUrl, OnlyWhatsAppClickToChatWithUrlCharacters) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://wa.me/242060000000?text=Bonjour%20%C3%A9quipe", true},
      {"https://wa.me/242060000000?text=l'%C3%A9quipe%20(test)!", true},
      {"https://wa.me/", true},
      {"http://wa.me/242060000000", false},
      {"HTTPS://wa.me/242060000000", false},
      {"https://wa.me.evil.example/x", false},
      {"https://evil.example/https://wa.me/", false},
      {"https://wa.me", false},
      {"https://wa.me/1?text=a b", false},
      {"https://wa.me/1?text=\"x\"", false},
      {"https://wa.me/1?text=<script>", false},
      {"https://wa.me/1?text=a\nb", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    FakeSystem sys;
    auto opened = kestor::open_external_url(row.url, sys.services());
    EXPECT_EQ(opened.ok(), row.allowed);
    if (row.allowed) {
      EXPECT_EQ(sys.opened, std::vector<std::string>{row.url});
    } else {
      EXPECT_EQ(opened.error(), "Seule l'ouverture volontaire de WhatsApp est autorisée.");
      EXPECT_TRUE(sys.opened.empty());
    }
  }
}

TEST(ExternalUrl, OpenerFailureIsReported) {
  FakeSystem sys;
  sys.open_fails = true;
  auto opened = kestor::open_external_url("https://wa.me/242060000000", sys.services());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Ouverture externe impossible : No such file or directory");
}
