// The settings file's text: the keys and their values, every fault with its line, paths.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "settings/settings_file.h"

namespace orvanta::settings {
namespace {

namespace fs = std::filesystem;

// A relative path. The tests expect relative dictionary values to resolve against its folder,
// conf/orvanta, and every message to name it.
const fs::path kFile = fs::path("conf") / "orvanta" / "settings.conf";

// Empty text leaves every optional unset. The second text covers a UTF-8 byte-order mark, CRLF
// endings, blank lines, comments (including a tab-indented one), spaces around '=', a quoted value
// holding a space, and values in mixed case.
TEST(SettingsTest, ReadsEveryKeyAndLeavesTheRestEmpty) {
  const Settings none = parseSettings("", kFile);
  EXPECT_FALSE(none.readingSource);
  EXPECT_FALSE(none.userDictionary);
  EXPECT_FALSE(none.extendedKanji);
  EXPECT_FALSE(none.scope);
  EXPECT_FALSE(none.firstOnly);

  const Settings all = parseSettings(
      "\xEF\xBB\xBF# Orvanta\r\n"
      "\n"
      "  reading-source = per-run\r\n"
      "user-dictionary=\"names dir/names.tsv\"\n"
      "\t# extended kanji for names\n"
      "extended-kanji = No\n"
      "scope = Grade-3\n"
      "first-only = yes\n",
      kFile);
  EXPECT_EQ(all.readingSource, reading::ReadingSourceKind::PerRun);
  // The quotes are stripped, and the value is joined to the settings file's folder.
  EXPECT_EQ(all.userDictionary, kFile.parent_path() / "names dir" / "names.tsv");
  EXPECT_EQ(all.extendedKanji, false);
  EXPECT_EQ(all.scope, 3);
  EXPECT_EQ(all.firstOnly, true);
  // "off" is accepted as well as "yes" and "no". "all" gives 0, while "joyo" gives
  // engine::kJoyoLevel.
  EXPECT_EQ(parseSettings("scope = joyo\nfirst-only = off\n", kFile).scope, engine::kJoyoLevel);
  EXPECT_EQ(parseSettings("scope = all\n", kFile).scope, 0);
  EXPECT_EQ(parseSettings("reading-source = Contextual\nextended-kanji = yes\n", kFile).readingSource,
            reading::ReadingSourceKind::Contextual);
}

// Relative values start from conf/orvanta, so "../shared" ends at conf/shared; "~/" starts from
// the home folder; an absolute path is kept. The expected paths are normalized before comparing.
TEST(SettingsTest, UserDictionaryPathsStartFromTheFilesFolderOrHome) {
  const fs::path home = platform::homeFolder();
  const fs::path absolute = fs::temp_directory_path() / "names.tsv";
  struct Case {
    std::string value;
    fs::path path;
  };
  const Case cases[] = {
      {"names.tsv", kFile.parent_path() / "names.tsv"},
      {"../shared/names.tsv", fs::path("conf") / "shared" / "names.tsv"},
      {"~/names.tsv", home / "names.tsv"},
      {platform::pathToUtf8(absolute), absolute},
  };
  for (const auto& c : cases) {
    const Settings settings = parseSettings("user-dictionary = " + c.value, kFile);
    EXPECT_EQ(settings.userDictionary, c.path.lexically_normal()) << c.value;
  }
}

// Every faulty line is named, with a reason in English for the command line and in Japanese for
// the tool.
TEST(SettingsTest, EveryFaultIsToldWithItsLine) {
  // detail holds the English lines, which error.detail() must join with newlines. japanese is a
  // fragment that must appear somewhere in the Japanese user message.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> detail;
    std::string japanese;
  };
  const std::string file = platform::pathToUtf8(kFile);
  const Case cases[] = {
      {"no equals sign",
       "# settings\nreading-source contextual\n",
       {file + ":2: expected \"key = value\", found \"reading-source contextual\""},
       "2 行目: 「名前 = 値」"},
      {"unknown key",
       "reading-sauce = per-run\n",
       {file +
        ":1: unknown setting \"reading-sauce\" (known: reading-source, user-dictionary, extended-kanji, "
        "scope, first-only)"},
       "「reading-sauce」という設定はありません"},
      {"bad value",
       "reading-source = sentence\n",
       {file + ":1: reading-source is contextual or per-run, not \"sentence\""},
       "contextual か per-run"},
      {"bad flag",
       "extended-kanji = maybe\n",
       {file + ":1: extended-kanji is yes or no, not \"maybe\""},
       "yes か no"},
      {"bad scope",
       "scope = grade-7\n",
       {file + ":1: scope is all, grade-1 to grade-6 or joyo, not \"grade-7\""},
       "all、grade-1 から grade-6、joyo"},
      {"bad first-only",
       "first-only = first\n",
       {file + ":1: first-only is yes or no, not \"first\""},
       "yes か no"},
      {"no value", "user-dictionary =\n", {file + ":1: user-dictionary has no value"}, "値がありません"},
      {"set twice",
       "extended-kanji = yes\n\nextended-kanji = no\n",
       {file + ":3: extended-kanji is set again (first on line 1)"},
       "3 行目: extended-kanji が二度"},
      {"not UTF-8",
       "extended-kanji = yes\nuser-dictionary = \xff\xfe.tsv\n",
       {file + ":2: the line is not UTF-8 text"},
       "UTF-8 のテキストではありません"},
      {"every fault at once",
       "reading-source = sentence\nuser-dictionary = names.tsv\nfoo\n",
       {file + ":1: reading-source is contextual or per-run, not \"sentence\"",
        file + ":3: expected \"key = value\", found \"foo\""},
       "1 行目: "},
  };
  // Each case must throw; returning normally counts as a failure. The number of problems must
  // equal the number of expected detail lines.
  for (const auto& c : cases) {
    try {
      parseSettings(c.text, kFile);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const SettingsError& error) {
      std::string detail;
      // Joins with "\n" between lines only, so two lines give "a\nb" with no trailing newline.
      for (const std::string& line : c.detail) detail += (detail.empty() ? "" : "\n") + line;
      EXPECT_EQ(error.detail(), detail) << c.what;
      EXPECT_EQ(error.problems().size(), c.detail.size()) << c.what;
      EXPECT_NE(error.userMessage().find("設定ファイル「" + file + "」を使えません。"), std::string::npos)
          << c.what;
      EXPECT_NE(error.userMessage().find(c.japanese), std::string::npos)
          << c.what << ": " << error.userMessage();
    }
  }
}

// Each test gets its own folder named after the test, cleared before it runs in case an earlier
// run left files, and removed afterwards.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("orvanta-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// A missing file yields empty settings, but a folder in the file's place is an error.
TEST_F(SettingsFileTest, AMissingFileSetsNothingAndAFolderIsAFault) {
  const Settings none = loadSettings(folder_ / "settings.conf");
  EXPECT_FALSE(none.readingSource || none.userDictionary || none.extendedKanji);
  EXPECT_THROW(loadSettings(folder_), SettingsError);
  // The temporary stream is closed at the end of this statement, so the load on the next line sees
  // the written text.
  std::ofstream(folder_ / "settings.conf") << "reading-source = contextual\n";
  EXPECT_EQ(loadSettings(folder_ / "settings.conf").readingSource, reading::ReadingSourceKind::Contextual);
}

}  // namespace
}  // namespace orvanta::settings
