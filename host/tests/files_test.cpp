/*
 * Tests the file services: name sanitising, strict base64 decoding, the choice of base folder from
 * environment variables, one-call saves, opening only WhatsApp links, and transfers in parts
 * through PartialFiles and the command table. FakeSystem stands in for the environment lookup, the
 * temporary folder and the external opener, and records every target handed to the opener so tests
 * can see what would have been opened without launching anything. TempDir gives each test its own
 * real directory, and tests point HOME or USERPROFILE at it so saves land under dir_/Documents.
 * Several tests lower RLIMIT_FSIZE to fake a full disk and then check that the previous file stays
 * whole and no temporary file is left.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app.h"
#include "base64.h"

namespace fs = std::filesystem;
using kestor::FileServices;

namespace {

// Fake system services. The lambdas returned by services capture this, so a FakeSystem must
// outlive every FileServices built from it.
struct FakeSystem {
  std::map<std::string, std::string> vars;
  fs::path temp = "/tmp/kestor-temp";
  std::vector<std::string> opened;
  bool open_fails = false;

  FileServices services() {
    // An absent key gives nullopt, the same as an unset variable, which is how base_folder falls
    // through to the next choice.
    return {[this](const char* name) -> std::optional<std::string> {
              auto it = vars.find(name);
              if (it == vars.end()) return std::nullopt;
              return it->second;
            },
            [this] { return temp; },
            [this](const std::string& target) -> kestor::Status {
              // The target is recorded before open_fails is checked, so opened lists failed
              // attempts too.
              opened.push_back(target);
              if (open_fails) return kestor::Error{"No such file or directory"};
              return kestor::success();
            }};
  }
};

// Fixture giving each test a fresh real directory, removed afterwards.
class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests apart. remove_all first clears
    // leftovers from an earlier crashed run.
    dir_ = fs::temp_directory_path() / ("kestor-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Adds owner rwx back before removal, so remove_all can enter the directory even if its
    // permissions were narrowed.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

} // namespace

// As the rows show, each character outside the allowed set becomes '_': one '_' per accented
// letter, even one taking two bytes like "é". Spaces and dots at either end are trimmed, so
// "../x.csv" becomes "_x.csv". A name that still holds "..", or is empty after trimming, becomes
// the fallback.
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
  // The second argument is the fallback, and inner spaces are kept.
  EXPECT_EQ(kestor::sanitize_name("KESTOR Plumora", "KESTOR"), "KESTOR Plumora");
  EXPECT_EQ(kestor::sanitize_name("..", "KESTOR"), "KESTOR");
}

// Strict means no white space, no URL-safe '-' or '_', and no non-ASCII byte, all with one
// message. Missing padding is accepted ("QQ" gives "A"), and anything after the padding is
// ignored.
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
  // Lengths 0 to 3 and 255/256 cover each remainder modulo 3, the case that sets the padding. Byte
  // 0 and byte 255 both take part in the longer lengths.
  for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kestor::base64_decode_strict(kestor::base64_encode(all.substr(0, n))).value(), all.substr(0, n));
  }
}

// The order is USERPROFILE, then HOME, then LOCALAPPDATA, then the temporary folder. "Documents"
// is added only under the first two.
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
  // The arguments are app folder, file name, base64 content and whether to open the file after
  // saving. With false the opener must not be called.
  auto saved =
      kestor::save_file({"KESTOR Plumora", "liste.csv", kestor::base64_encode("a;b\r\n"), false}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  const fs::path expected = dir_ / "Documents" / "KESTOR Plumora" / "liste.csv";
  EXPECT_EQ(saved.value(), expected.string());
  EXPECT_EQ(slurp(expected), "a;b\r\n");
  EXPECT_TRUE(sys.opened.empty());

  // Same name again replaces the file; the opener failing does not fail the save.
  sys.open_fails = true;
  // The same name with open-after set: the file is replaced, the opener is called with the saved
  // path and fails, and the save still succeeds.
  saved = kestor::save_file({"KESTOR Plumora", "liste.csv", kestor::base64_encode("x"), true}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(slurp(expected), "x");
  EXPECT_EQ(sys.opened, std::vector<std::string>{expected.string()});
}

TEST_F(TempDir, EmptyContentWritesEmptyFileAndNamesAreSanitised) {
  FakeSystem sys;
  sys.vars["USERPROFILE"] = dir_.string();
  // The unknown folder "../../etc" ends up as "KESTOR". The file loses its leading dots and its
  // '/' becomes '_'.
  auto saved = kestor::save_file({"../../etc", "../vide.csv", "", false}, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value(), (dir_ / "Documents" / "KESTOR" / "_vide.csv").string());
  EXPECT_TRUE(fs::exists(saved.value()));
  // Empty base64 decodes to zero bytes, and the file is still created.
  EXPECT_EQ(fs::file_size(saved.value()), 0u);
}

TEST_F(TempDir, FailuresCarryTheirMessageAndWriteNothing) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();

  // Decoding fails before anything is written, which is why not even Documents exists afterwards.
  auto bad = kestor::save_file({"KESTOR", "a.csv", "YWJj\n", false}, sys.services());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(dir_ / "Documents"));

  // A file where the folder should be.
  fs::create_directories(dir_ / "Documents");
  // A plain file named KESTOR blocks creating the folder.
  std::ofstream(dir_ / "Documents" / "KESTOR") << "x";
  auto blocked = kestor::save_file({"KESTOR", "a.csv", "", false}, sys.services());
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().starts_with("Création dossier impossible : ")) << blocked.error();
  // Something must follow the prefix, namely the cause of the failure.
  EXPECT_GT(blocked.error().size(), std::string("Création dossier impossible : ").size());

  // A directory where the file should be.
  fs::create_directories(dir_ / "Documents" / "KESTOR Plumora" / "a.csv");
  auto unwritable = kestor::save_file({"KESTOR Plumora", "a.csv", "", false}, sys.services());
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

  // The current limit is kept so it can be put back.
  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // Beyond the limit write() fails with EFBIG instead of raising SIGXFSZ.
  const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  // 4096 bytes per file, while 64 KiB are about to be written.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = kestor::save_file(
      {"KESTOR", "ventes.csv", kestor::base64_encode(std::string(64 * 1024, 'x')), false}, sys.services());
  // The limit and handler are restored before any ASSERT, so a failing check cannot leave the
  // process crippled for later tests.
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Écriture fichier impossible : ")) << result.error();
  std::ifstream in(folder / "ventes.csv", std::ios::binary);
  // The old bytes survive because the new content goes to a separate file, and the name is only
  // replaced when writing succeeds.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previous);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The failed save removes its temporary file.
  EXPECT_EQ(names, std::vector<std::string>{"ventes.csv"}) << "a temporary file was left behind";

  // And a save that fits replaces the file whole.
  const auto replaced =
      kestor::save_file({"KESTOR", "ventes.csv", kestor::base64_encode("neuf"), false}, sys.services());
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  std::ifstream again(folder / "ventes.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "neuf");
  // The replaced file gets read rights for others, so a save does not keep a temporary file's
  // narrower permissions.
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

// The opener's own error follows a fixed prefix.
TEST(ExternalUrl, OpenerFailureIsReported) {
  FakeSystem sys;
  sys.open_fails = true;
  auto opened = kestor::open_external_url("https://wa.me/242060000000", sys.services());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Ouverture externe impossible : No such file or directory");
}

namespace {

// Sorted so results do not depend on the order the directory is listed in.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

TEST_F(TempDir, PartsAreJoinedByteExactAndTheFileAppearsOnlyWhenFinished) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR Plumora";
  fs::create_directories(folder);
  std::ofstream(folder / "sauvegarde.json", std::ios::binary) << "ancienne";

  std::string all;
  // Bytes (i*7) mod 256 for i from 0 to 999. Since 7 and 256 share no factor, the first 256 of
  // them are all different byte values.
  for (int i = 0; i < 1000; ++i)
    all += static_cast<char>((i * 7) % 256);
  // Lengths that are not multiples of 3: each part carries its own padding.
  const std::vector<std::string> parts = {all.substr(0, 1), all.substr(1, 500), all.substr(501, 0), all.substr(501)};

  kestor::PartialFiles files;
  auto id = files.begin("KESTOR Plumora", "sauvegarde.json", sys.services());
  ASSERT_TRUE(id.ok()) << id.error();
  // A fixed-length id, 32 characters.
  EXPECT_EQ(id.value().size(), 32u);
  for (const std::string& part : parts) {
    ASSERT_TRUE(files.append(id.value(), kestor::base64_encode(part)).ok());
    // The previous file is untouched until the end; the new content sits in a hidden file.
    EXPECT_EQ(slurp(folder / "sauvegarde.json"), "ancienne");
  }
  const auto during = names_in(folder);
  ASSERT_EQ(during.size(), 2u);
  // The hidden temporary name begins with '.', which sorts before 's', so it comes first in the
  // sorted list.
  EXPECT_TRUE(during[0].starts_with(".sauvegarde.json.partiel-")) << during[0];

  sys.open_fails = true;
  // Open-after is requested, yet a JSON backup is not opened, so the failing opener never matters.
  auto saved = files.finish(id.value(), true, sys.services());
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The same path the one-call save gives for the same names.
  EXPECT_EQ(saved.value(), (folder / "sauvegarde.json").string());
  EXPECT_EQ(slurp(saved.value()), all);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"sauvegarde.json"});
  EXPECT_EQ(fs::status(saved.value()).permissions() & fs::perms::others_read, fs::perms::others_read);
  // A backup is never handed to another program (see OnlyDocumentsAndListsAreOpenedAfterSaving).
  EXPECT_TRUE(sys.opened.empty());
  // finish removes the transfer from the open set.
  EXPECT_EQ(files.open_count(), 0u);

  // A finished transfer is over.
  EXPECT_EQ(files.append(id.value(), "YQ==").error(), "Transfert de fichier inconnu ou expiré.");
  EXPECT_EQ(files.finish(id.value(), false, sys.services()).error(), "Transfert de fichier inconnu ou expiré.");
}

// Each row is saved twice, once in one call and once in parts, and both must reach the same path.
// The parts save, done second, replaces "un" with "deux".
TEST_F(TempDir, PartsGoWhereTheOneCallSaveGoes) {
  struct Row {
    const char* folder;
    const char* file;
  };
  const Row rows[] = {
      {"KESTOR Plumora", "pmr-sauvegarde-1.kestor.json"},
      {"../../etc", "../passwd.json"},
      {"KESTOR Plumora", "C:\\Windows\\x.json"},
      {"..", ".."},
      {"", ""},
  };
  FakeSystem sys;
  sys.vars["USERPROFILE"] = dir_.string();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " | " + row.file);
    auto single = kestor::save_file({row.folder, row.file, kestor::base64_encode("un"), false}, sys.services());
    ASSERT_TRUE(single.ok()) << single.error();
    kestor::PartialFiles files;
    auto id = files.begin(row.folder, row.file, sys.services());
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_TRUE(files.append(id.value(), kestor::base64_encode("deux")).ok());
    auto parts = files.finish(id.value(), false, sys.services());
    ASSERT_TRUE(parts.ok()) << parts.error();
    EXPECT_EQ(parts.value(), single.value());
    // lexically_normal resolves any "..", so a path that escapes Documents would fail this prefix
    // check.
    EXPECT_TRUE(fs::path(parts.value()).lexically_normal().string().starts_with((dir_ / "Documents").string()));
    EXPECT_EQ(slurp(parts.value()), "deux");
  }

  // A file where the folder should be: the same refusal as the one-call save.
  sys.vars["USERPROFILE"] = (dir_ / "autre").string();
  fs::create_directories(dir_ / "autre" / "Documents");
  std::ofstream(dir_ / "autre" / "Documents" / "KESTOR Plumora") << "x";
  kestor::PartialFiles files;
  auto blocked = files.begin("KESTOR Plumora", "a.json", sys.services());
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().starts_with("Création dossier impossible : ")) << blocked.error();
  // A refused begin leaves no open transfer behind.
  EXPECT_EQ(files.open_count(), 0u);
}

TEST_F(TempDir, BadPartsEndTheTransferAndLeaveNothing) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR";
  struct Row {
    const char* name;
    std::string part;
    const char* error;
  };
  const Row rows[] = {
      {"white space", "YWJj\n", "Caractère base64 invalide"},
      {"url alphabet", "YW-_", "Caractère base64 invalide"},
      {"too large", std::string(kestor::PartialFiles::kMaxPartBase64 + 4, 'A'),
       "Morceau de fichier trop volumineux (8 Mio de base64 au plus)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kestor::PartialFiles files;
    auto id = files.begin("KESTOR", "x.json", sys.services());
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_TRUE(files.append(id.value(), "YWJj").ok());
    auto bad = files.append(id.value(), row.part);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), row.error);
    // Finishing would give a file with a part missing.
    EXPECT_EQ(files.finish(id.value(), false, sys.services()).error(), "Transfert de fichier inconnu ou expiré.");
    // The folder is empty: the temporary file is gone and nothing sits under the final name.
    EXPECT_TRUE(names_in(folder).empty());
  }
  // Exactly the limit is accepted.
  kestor::PartialFiles files;
  auto id = files.begin("KESTOR", "x.json", sys.services());
  // Exactly kMaxPartBase64 'A' characters, which decode to kMaxPartBase64/4*3 zero bytes, the size
  // checked below.
  ASSERT_TRUE(files.append(id.value(), std::string(kestor::PartialFiles::kMaxPartBase64, 'A')).ok());
  EXPECT_EQ(files.append("inconnu", "YQ==").error(), "Transfert de fichier inconnu ou expiré.");
  // Unknown and empty ids are refused with the same message as expired ones.
  EXPECT_EQ(files.finish("", false, sys.services()).error(), "Transfert de fichier inconnu ou expiré.");
  ASSERT_TRUE(files.finish(id.value(), false, sys.services()).ok());
  EXPECT_EQ(fs::file_size(folder / "x.json"), kestor::PartialFiles::kMaxPartBase64 / 4 * 3);
}

TEST_F(TempDir, AbandonedDroppedAndLeftOverTransfersRemoveTheirTemporaryFiles) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR";
  {
    kestor::PartialFiles files;
    auto abandoned = files.begin("KESTOR", "a.json", sys.services());
    ASSERT_TRUE(abandoned.ok()) << abandoned.error();
    ASSERT_TRUE(files.append(abandoned.value(), "YWJj").ok());
    files.abandon(abandoned.value());
    files.abandon(abandoned.value()); // already ended: nothing to do
    EXPECT_TRUE(names_in(folder).empty());
    EXPECT_EQ(files.append(abandoned.value(), "YQ==").error(), "Transfert de fichier inconnu ou expiré.");

    // Pages that never finish: beyond the cap the oldest goes.
    std::vector<std::string> ids;
    // kMaxOpen + 1 transfers, one more than the cap, so exactly one must be evicted.
    for (int i = 0; i <= static_cast<int>(kestor::PartialFiles::kMaxOpen); ++i) {
      auto id = files.begin("KESTOR", "f" + std::to_string(i) + ".json", sys.services());
      ASSERT_TRUE(id.ok()) << id.error();
      ids.push_back(id.value());
    }
    EXPECT_EQ(files.open_count(), kestor::PartialFiles::kMaxOpen);
    EXPECT_EQ(names_in(folder).size(), kestor::PartialFiles::kMaxOpen);
    // The oldest, ids.front(), is the one evicted, and its id no longer works.
    EXPECT_FALSE(files.append(ids.front(), "YQ==").ok());
    for (std::size_t i = 1; i < ids.size(); ++i)
      EXPECT_TRUE(files.append(ids[i], "YQ==").ok()) << i;
    EXPECT_NE(ids[1], ids[2]);

    // Ending one in the middle leaves the others whole and in their own files.
    files.abandon(ids[2]);
    EXPECT_EQ(names_in(folder).size(), kestor::PartialFiles::kMaxOpen - 1);
    // ids[3] already holds "a", and "Yg==" adds "b", so the finished file reads "ab".
    ASSERT_TRUE(files.append(ids[3], "Yg==").ok());
    auto third = files.finish(ids[3], false, sys.services());
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_EQ(slurp(third.value()), "ab");
    // The finished file is removed so the check after the block only counts temporary files.
    fs::remove(third.value());
  }
  // Shutdown: nothing left behind.
  EXPECT_TRUE(names_in(folder).empty());
}

// The process dies between two parts: the destination keeps its previous
// content and no file ever appears under its name.
TEST_F(TempDir, CrashMidwayLeavesNoFileUnderTheFinalName) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR";
  fs::create_directories(folder);
  std::ofstream(folder / "ancien.json", std::ios::binary) << "ancien";
  // The transfers run in a child process that exits without running destructors, as a crash would.
  // The parent then checks that nothing appeared under either final name.
  EXPECT_EXIT(
      {
        kestor::PartialFiles files;
        auto fresh = files.begin("KESTOR", "neuf.json", sys.services());
        auto replaced = files.begin("KESTOR", "ancien.json", sys.services());
        if (!fresh || !replaced) std::_Exit(1);
        if (!files.append(fresh.value(), "YWJj") || !files.append(replaced.value(), "YWJj")) std::_Exit(2);
        std::_Exit(0); // no destructor runs
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(folder / "neuf.json"));
  EXPECT_EQ(slurp(folder / "ancien.json"), "ancien");
}

// The disk fills up part-way: the transfer ends, nothing is left and the
// previous file of that name is whole.
TEST_F(TempDir, FailedPartWriteEndsTheTransferAndKeepsThePreviousFile) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR";
  fs::create_directories(folder);
  std::ofstream(folder / "s.json", std::ios::binary) << "précédent";

  kestor::PartialFiles files;
  auto id = files.begin("KESTOR", "s.json", sys.services());
  ASSERT_TRUE(id.ok()) << id.error();
  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // The signal is ignored so that going past the limit makes the write fail instead of killing the
  // process.
  const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // 3000 bytes fit under 4096. The second 3000 bytes bring the temporary file to 6000 and must
  // fail.
  const auto first = files.append(id.value(), kestor::base64_encode(std::string(3000, 'x')));
  const auto second = files.append(id.value(), kestor::base64_encode(std::string(3000, 'y')));
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_TRUE(first.ok()) << first.error();
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().starts_with("Écriture fichier impossible : ")) << second.error();
  // The failed write ended the transfer, so it cannot be finished.
  EXPECT_EQ(files.finish(id.value(), false, sys.services()).error(), "Transfert de fichier inconnu ou expiré.");
  // Only the previous file remains, so the temporary file was removed.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"s.json"});
  EXPECT_EQ(slurp(folder / "s.json"), "précédent");
}

TEST_F(TempDir, PartsThroughTheCommandTable) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  kestor::AppState state;
  kestor::CommandTable table;
  // Registers the commands on the table. In the last test this same call also removes leftovers of
  // interrupted saves.
  kestor::install_commands(table, state, sys.services());

  auto missing = table.invoke("terminer_fichier_local", {{"id", "x"}});
  ASSERT_FALSE(missing.ok());
  // A missing argument is reported with its name and the command's name, before any transfer is
  // looked up.
  EXPECT_EQ(missing.error(), "Argument « ouvrirApres » manquant pour la commande terminer_fichier_local.");

  auto id = table.invoke("debuter_fichier_local", {{"dossierApp", "KESTOR Plumora"}, {"nomFichier", "b.json"}});
  ASSERT_TRUE(id.ok()) << id.error();
  // The id comes back as a JSON string, and it is passed back as is in the calls below.
  ASSERT_TRUE(id.value().is_string());
  // "e30" (unpadded) decodes to "{}" and "Cg==" to "\n", giving the file content "{}\n" checked
  // below.
  for (const char* part : {"e30", "Cg=="})
    ASSERT_TRUE(table.invoke("ajouter_fichier_local", {{"id", id.value()}, {"contenuBase64", part}}).ok());
  auto path = table.invoke("terminer_fichier_local", {{"id", id.value()}, {"ouvrirApres", false}});
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), (dir_ / "Documents" / "KESTOR Plumora" / "b.json").string());
  EXPECT_EQ(slurp(path.value().get<std::string>()), "{}\n");

  auto other = table.invoke("debuter_fichier_local", {{"dossierApp", "KESTOR Plumora"}, {"nomFichier", "c.json"}});
  ASSERT_TRUE(other.ok()) << other.error();
  auto abandoned = table.invoke("abandonner_fichier_local", {{"id", other.value()}});
  ASSERT_TRUE(abandoned.ok());
  // Abandoning a transfer answers null.
  EXPECT_TRUE(abandoned.value().is_null());
  auto late = table.invoke("ajouter_fichier_local", {{"id", other.value()}, {"contenuBase64", "YQ=="}});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "Transfert de fichier inconnu ou expiré.");
  // Only the finished file is in the folder, with nothing left of the abandoned transfer.
  EXPECT_EQ(names_in(dir_ / "Documents" / "KESTOR Plumora"), std::vector<std::string>{"b.json"});
}

TEST_F(TempDir, OnlyTheApplicationsFolderKindsAndNamesAreWritten) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const std::string folder_refused =
      "Dossier non autorisé : les fichiers de l'application sont enregistrés dans « KESTOR Plumora ».";
  const std::string kind_refused =
      "Type de fichier non autorisé : seuls les fichiers PDF, CSV et JSON sont enregistrés.";
  struct Row {
    const char* folder;
    const char* file;
    std::string error; // empty: saved
  };
  // The accepted folders are "KESTOR Plumora" and the empty default. The extensions pdf, csv and
  // json are accepted in any letter case. Windows device names are refused on the part before the
  // first dot, in any case and even with a trailing space ("aux .csv"). "com10" and "console" are
  // not device names and are saved.
  const Row rows[] = {
      {"KESTOR Plumora", "ventes-14-12-2026.csv", ""},
      {"KESTOR Plumora", "Fiche.PDF", ""},
      {"KESTOR Plumora", "pmr-sauvegarde-1.kestor.json", ""},
      {"KESTOR Plumora", "sync-pmr-1.json", ""},
      {"", "document.pdf", ""}, // the default folder
      {"Finances", "budget.csv", folder_refused},
      {"KESTOR Plumora 2", "a.csv", folder_refused},
      {"KESTOR Plumora", "budget.xlsx", kind_refused},
      {"KESTOR Plumora", "lancer.bat", kind_refused},
      {"KESTOR Plumora", "x.sh", kind_refused},
      {"KESTOR Plumora", "app.desktop", kind_refused},
      {"KESTOR Plumora", "sans-extension", kind_refused},
      {"KESTOR Plumora", "a.pdf.exe", kind_refused},
      {"KESTOR Plumora", "CON.csv", "Nom de fichier réservé par Windows : CON.csv"},
      {"KESTOR Plumora", "nul.pdf", "Nom de fichier réservé par Windows : nul.pdf"},
      {"KESTOR Plumora", "Com1.json", "Nom de fichier réservé par Windows : Com1.json"},
      {"KESTOR Plumora", "lpt9.tar.csv", "Nom de fichier réservé par Windows : lpt9.tar.csv"},
      {"KESTOR Plumora", "aux .csv", "Nom de fichier réservé par Windows : aux .csv"},
      {"KESTOR Plumora", "com10.csv", ""},
      {"KESTOR Plumora", "console.csv", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " | " + row.file);
    // The one-call save and the parts begin must refuse with the very same message.
    auto single = kestor::save_file({row.folder, row.file, kestor::base64_encode("x"), false}, sys.services());
    kestor::PartialFiles files;
    auto parts = files.begin(row.folder, row.file, sys.services());
    if (row.error.empty()) {
      EXPECT_TRUE(single.ok()) << single.error();
      EXPECT_TRUE(parts.ok()) << parts.error();
    } else {
      ASSERT_FALSE(single.ok());
      EXPECT_EQ(single.error(), row.error);
      ASSERT_FALSE(parts.ok());
      EXPECT_EQ(parts.error(), row.error);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "Documents" / "Finances")) << "a refused folder was created";
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir_ / "Documents" / "KESTOR Plumora"))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  // The expected names are in sorted order to match the sort above. Upper case 'F' sorts before
  // lower case letters.
  EXPECT_EQ(written, (std::vector<std::string>{"Fiche.PDF", "com10.csv", "console.csv", "pmr-sauvegarde-1.kestor.json",
                                               "sync-pmr-1.json", "ventes-14-12-2026.csv"}));
}

TEST_F(TempDir, OnlyDocumentsAndListsAreOpenedAfterSaving) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path folder = dir_ / "Documents" / "KESTOR Plumora";
  for (const char* name : {"a.pdf", "b.CSV", "c.kestor.json", "d.json"}) {
    // Empty content still creates the file, and every save asks to be opened.
    ASSERT_TRUE(kestor::save_file({"KESTOR Plumora", name, "", true}, sys.services()).ok());
    kestor::PartialFiles files;
    auto id = files.begin("KESTOR Plumora", std::string("parts-") + name, sys.services());
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(files.finish(id.value(), true, sys.services()).ok());
  }
  // Only PDF and CSV files are opened, in any letter case, each from the one-call save and then
  // from the parts. No JSON file is opened, ".kestor.json" included.
  EXPECT_EQ(sys.opened, (std::vector<std::string>{(folder / "a.pdf").string(), (folder / "parts-a.pdf").string(),
                                                  (folder / "b.CSV").string(), (folder / "parts-b.CSV").string()}));
}

TEST_F(TempDir, TransfersAreOwnerOnlyUntilDoneAndCapped) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  kestor::PartialFiles files;
  auto id = files.begin("KESTOR Plumora", "s.kestor.json", sys.services());
  ASSERT_TRUE(id.ok()) << id.error();
  const fs::path folder = dir_ / "Documents" / "KESTOR Plumora";
  fs::path partial;
  for (const auto& entry : fs::directory_iterator(folder))
    partial = entry.path();
  ASSERT_TRUE(partial.filename().string().starts_with(".s.kestor.json.partiel-")) << partial;
  // While it is being written, the temporary file is readable and writable by its owner only
  // (0600).
  EXPECT_EQ(fs::status(partial).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(files.append(id.value(), kestor::base64_encode("{}")).ok());
  ASSERT_TRUE(files.finish(id.value(), false, sys.services()).ok());
  // Once saved, the file is readable like any document.
  EXPECT_EQ(fs::status(folder / "s.kestor.json").permissions() & fs::perms::others_read, fs::perms::others_read);

  // A transfer beyond its cap ends, its temporary file removed.
  kestor::PartialFiles capped(6);
  auto big = capped.begin("KESTOR Plumora", "gros.kestor.json", sys.services());
  ASSERT_TRUE(big.ok());
  ASSERT_TRUE(capped.append(big.value(), kestor::base64_encode("12345")).ok());
  ASSERT_TRUE(capped.append(big.value(), kestor::base64_encode("6")).ok());
  const auto refused = capped.append(big.value(), kestor::base64_encode("7"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Fichier trop volumineux (6 octets au plus).");
  EXPECT_EQ(capped.open_count(), 0u);
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    left += entry.path().filename().string().find(".partiel-") != std::string::npos;
  EXPECT_EQ(left, 0u);
}

TEST_F(TempDir, LeftoversOfInterruptedSavesGoAtStart) {
  FakeSystem sys;
  sys.vars["HOME"] = dir_.string();
  const fs::path own = dir_ / "Documents" / "KESTOR Plumora";
  const fs::path fallback = dir_ / "Documents" / "KESTOR";
  const fs::path other = dir_ / "Documents" / "Finances";
  for (const fs::path& folder : {own, fallback, other})
    fs::create_directories(folder);
  const std::vector<fs::path> leftovers = {own / ".pmr-sauvegarde-1.kestor.json.partiel-a1B2c3",
                                           fallback / ".x.json.partiel-Zz9999"};
  // Kept: an ordinary file, a name without the leading dot, and a matching name in an unrelated
  // folder.
  const std::vector<fs::path> kept = {own / "ventes.csv", own / "notes.partiel-a1B2c3.csv",
                                      other / ".budget.json.partiel-a1B2c3"};
  for (const fs::path& file : leftovers)
    std::ofstream(file) << std::string(1024, 'x');
  for (const fs::path& file : kept)
    std::ofstream(file) << "garde";

  kestor::AppState state;
  kestor::CommandTable table;
  kestor::install_commands(table, state, sys.services());
  for (const fs::path& file : leftovers)
    EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept)
    EXPECT_TRUE(fs::exists(file)) << file;
}
