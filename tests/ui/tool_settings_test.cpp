// The settings as the tool takes them at start: the file over the tool's defaults, and a faulty
// file told in the message box while the defaults stand.
#include "ui/tool_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/locale/utf.h"
#include "tests/ui/fakes.h"

namespace orvanta::ui {
namespace {

namespace fs = std::filesystem;
using testing::FakeMessages;
using testing::Log;

class ToolSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: the tests may run at the same time in processes of their own.
    folder_ = fs::temp_directory_path() /
              ("orvanta-tool-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(std::random_device{}()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path file(const std::string& text) {
    std::ofstream(folder_ / "settings.conf", std::ios::binary) << text;
    return folder_ / "settings.conf";
  }
  fs::path folder_;
  const reading::ReadingChoice defaults_{reading::ReadingSourceKind::Contextual, true, {}};
};

TEST_F(ToolSettingsTest, TheFileOverridesTheToolsDefaults) {
  struct Case {
    const char* what;
    std::string text;
    reading::ReadingChoice expected;
  };
  const Case cases[] = {
      {"empty file", "# nothing set\n", defaults_},
      {"per run", "reading-source = per-run\n", {reading::ReadingSourceKind::PerRun, true, {}}},
      {"code page 932's kanji", "extended-kanji = no\n", {reading::ReadingSourceKind::Contextual, false, {}}},
      {"ruby beyond grade 3, at the first occurrence",
       "scope = grade-3\nfirst-only = yes\n",
       {reading::ReadingSourceKind::Contextual, true, {3, true}}},
  };
  for (const auto& c : cases) {
    const ToolSettings settings = loadToolSettings(file(c.text), defaults_);
    EXPECT_EQ(settings.reading.source, c.expected.source) << c.what;
    EXPECT_EQ(settings.reading.extendedKanji, c.expected.extendedKanji) << c.what;
    EXPECT_EQ(settings.reading.scope, c.expected.scope) << c.what;
    EXPECT_FALSE(settings.problem) << c.what;
  }
  EXPECT_EQ(loadToolSettings(file("user-dictionary = names.tsv\n"), defaults_).userDictionary,
            folder_ / "names.tsv");
  EXPECT_FALSE(loadToolSettings(folder_ / "none.conf", defaults_).problem);
}

TEST_F(ToolSettingsTest, AFaultyFileIsToldInJapaneseAndTheDefaultsStand) {
  const ToolSettings settings =
      loadToolSettings(file("reading-source = per-run\nextended-kanji = maybe\n"), defaults_);
  EXPECT_EQ(settings.reading.source, defaults_.source);  // nothing of a faulty file is taken
  EXPECT_EQ(settings.reading.extendedKanji, defaults_.extendedKanji);
  Log log;
  FakeMessages messages(log);
  reportSettingsProblem(settings, messages);
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string shown = platform::utf16ToUtf8(messages.shown[0]);
  EXPECT_NE(shown.find("設定ファイル「"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2 行目: extended-kanji には yes か no を書きます"), std::string::npos) << shown;
  EXPECT_NE(shown.find("既定の設定で起動します。"), std::string::npos) << shown;
  EXPECT_NE(messages.details[0].find("settings.conf:2: extended-kanji is yes or no"), std::string::npos)
      << messages.details[0];
  // A file without fault shows nothing.
  FakeMessages none(log);
  reportSettingsProblem(loadToolSettings(file(""), defaults_), none);
  EXPECT_TRUE(none.shown.empty());
}

}  // namespace
}  // namespace orvanta::ui
