// The MeCab analyzer with the installed IPAdic: surfaces, katakana readings, unknown words.
#include "platform/ime/mecab_analyzer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/ime/historical_kana.h"
#include "platform/ime/input_method_error.h"
#include "platform/ime/mecab_user_dictionary.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {
namespace {

std::u16string joinedSurfaces(const std::vector<Morpheme>& analysis) {
  std::u16string all;
  for (const auto& m : analysis) all += m.surface;
  return all;
}

TEST(ImeMecabAnalyzerTest, BestAnalysisGivesKatakanaReadings) {
  const auto analysis = MecabAnalyzer::shared().parse(u"漢字を読む");
  ASSERT_EQ(analysis.size(), 3u);
  EXPECT_EQ(analysis[0].surface, u"漢字");
  EXPECT_EQ(analysis[0].reading, u"カンジ");
  EXPECT_EQ(analysis[1].reading, u"ヲ");
  EXPECT_EQ(analysis[2].surface, u"読む");
  EXPECT_EQ(analysis[2].reading, u"ヨム");
}

TEST(ImeMecabAnalyzerTest, UnknownWordsReadAsTheirKanaOrNothing) {
  struct Case {
    std::u16string text;
    std::u16string reading;
  };
  const Case cases[] = {
      {u"ぴよぴよぴよぴよ", u"ピヨピヨピヨピヨ"},
      {u"Orvanta", u""},
  };
  for (const auto& c : cases) {
    const auto analysis = MecabAnalyzer::shared().parse(c.text);
    ASSERT_FALSE(analysis.empty());
    EXPECT_EQ(joinedSurfaces(analysis), c.text);
    std::u16string reading;
    for (const auto& m : analysis) reading += m.reading;
    EXPECT_EQ(reading, c.reading);
  }
}

TEST(ImeMecabAnalyzerTest, NBestGivesSeveralAnalysesBestFirst) {
  auto& analyzer = MecabAnalyzer::shared();
  const auto analyses = analyzer.parseNBest(u"日本", 4);
  ASSERT_GE(analyses.size(), 2u);
  ASSERT_LE(analyses.size(), 4u);
  EXPECT_EQ(analyses[0][0].reading, analyzer.parse(u"日本")[0].reading);
  EXPECT_TRUE(analyzer.parseNBest(u"日本", 0).empty());
  EXPECT_TRUE(analyzer.parse(u"").empty());
}

TEST(ImeMecabAnalyzerTest, MissingDictionaryIsAClearError) {
  EXPECT_THROW(MecabAnalyzer("/nonexistent/dictionary"), InputMethodError);
  ::setenv("ORVANTA_MECAB_DICDIR", "/nonexistent/dictionary", 1);
  try {
    MecabAnalyzer::findDictionary();
    ADD_FAILURE() << "no error for a missing dictionary";
  } catch (const InputMethodError& error) {
    EXPECT_NE(error.detail().find("/nonexistent/dictionary"), std::string::npos);
  }
  ::unsetenv("ORVANTA_MECAB_DICDIR");
}

}  // namespace
}  // namespace orvanta::platform

namespace orvanta::platform {
namespace {

// The analysis as surface/reading pairs joined by spaces, the user's words marked with *.
std::u16string described(const std::vector<Morpheme>& analysis) {
  std::u16string out;
  for (const auto& m : analysis) {
    if (!out.empty()) out += u' ';
    out += m.surface + u"/" + m.reading + (m.userWord ? u"*" : u"");
  }
  return out;
}

// The word of `analysis` whose surface is `surface`, as described(); "(none)" when no word is.
std::u16string wordOf(const std::vector<Morpheme>& analysis, std::u16string_view surface) {
  for (const auto& m : analysis) {
    if (m.surface == surface) return described({m});
  }
  return u"(none)";
}

// A user's word is a word of the analysis: a name wins where it stands as a word of its own and
// loses inside a longer word of the dictionary, which a substitution inside every run got wrong
// (誠実 まことみ, 大学 だいまなぶ, 日光 にちひかる, 一番 はじめばん).
TEST(ImeMecabAnalyzerTest, UserWordsCompeteWithTheDictionarysWords) {
  MecabAnalyzer analyzer(MecabAnalyzer::findDictionary());
  analyzer.setUserWords({{u"誠", u"マコト"},
                         {u"学", u"マナブ"},
                         {u"光", u"ヒカル"},
                         {u"一", u"ハジメ"},
                         {u"百目鬼", u"ドウメキ"},
                         {u"坂本龍馬", u"サカモトリョウマ"},
                         {u"東海林さん", u"トウカイリンサン"},
                         {u"今日", u"キョウ"}});
  struct Case {
    std::u16string text;
    std::u16string surface;
    std::u16string word;
  };
  const Case cases[] = {
      {u"誠は誠実な人だ。", u"誠", u"誠/マコト*"},
      {u"誠は誠実な人だ。", u"誠実", u"誠実/セイジツ"},
      {u"大学で学に会った。", u"学", u"学/マナブ*"},
      {u"大学で学に会った。", u"大学", u"大学/ダイガク"},
      {u"光は日光へ行った。", u"光", u"光/ヒカル*"},
      {u"光は日光へ行った。", u"日光", u"日光/ニッコウ"},
      {u"一番に来たのは一だ。", u"一", u"一/ハジメ*"},
      {u"一番に来たのは一だ。", u"一番", u"一番/イチバン"},
      {u"第一の理由。", u"一", u"一/イチ"},
      {u"十一月に来た。", u"十一月", u"十一月/ジュウイチガツ"},
      {u"百目鬼さんに会った。", u"百目鬼", u"百目鬼/ドウメキ*"},
      {u"坂本龍馬は土佐の人。", u"坂本龍馬", u"坂本龍馬/サカモトリョウマ*"},
      {u"東海林さんは来た。", u"東海林さん", u"東海林さん/トウカイリンサン*"},
      {u"今日の社会", u"今日", u"今日/キョウ*"},  // not adjusted by the rules of context
  };
  for (const auto& c : cases) {
    const auto analysis = analyzer.parse(c.text);
    EXPECT_EQ(joinedSurfaces(analysis), c.text);
    EXPECT_EQ(wordOf(analysis, c.surface), c.word) << utf16ToUtf8(described(analysis));
  }
  // The best of the N best analyses is the same.
  analyzer.visitNBest(u"光は日光へ", 5, [](const std::vector<Morpheme>& analysis) {
    EXPECT_EQ(wordOf(analysis, u"光"), u"光/ヒカル*") << utf16ToUtf8(described(analysis));
    return false;
  });
  // Without words the analysis is the dictionary's again.
  analyzer.setUserWords({});
  EXPECT_EQ(wordOf(analyzer.parse(u"百目鬼さん"), u"百目鬼"), u"百目鬼/ドメキ");
}

// A long text goes to MeCab a window at a time; a user's word keeps its reading wherever it falls,
// also where a window would be cut in the middle of it. The prefix moves the first cut over the
// bytes of the repeated sentence.
TEST(ImeMecabAnalyzerTest, UserWordsOfALongTextStandWholeAcrossTheWindows) {
  std::u16string longWord, longReading;  // the longest word a user may give
  for (int i = 0; i < 10; ++i) {
    longWord += u"日本国憲法";
    longReading += u"ニホンコクケンポウ";
  }
  struct Case {
    std::u16string word;
    std::u16string reading;
    std::size_t shiftStep;
  };
  const Case cases[] = {{u"坂本龍馬", u"サカモトリョウマ", 1}, {longWord, longReading, 7}};
  for (const Case& c : cases) {
    MecabAnalyzer analyzer(MecabAnalyzer::findDictionary());
    analyzer.setUserWords({{c.word, c.reading}});
    const std::u16string sentence = c.word + u"は来た。";
    for (std::size_t shift = 0; shift < 3 * sentence.size(); shift += c.shiftStep) {
      std::u16string text(shift, u'a');
      text += u"。";
      std::size_t occurrences = 0;
      while (text.size() < 3000) {
        text += sentence;
        ++occurrences;
      }
      const auto analysis = analyzer.parse(text);
      EXPECT_EQ(joinedSurfaces(analysis), text) << "shift " << shift;
      std::size_t read = 0;
      for (const auto& m : analysis) {
        if (m.surface == c.word && m.reading == c.reading && m.userWord) ++read;
      }
      EXPECT_EQ(read, occurrences) << c.word.size() << " units, shift " << shift;
    }
  }
}

// Historical kana of older text is read in modern spelling and given back as written: the verb
// stands whole with its reading ending in the kana as written. Modern text that merely looks alike
// (a particle へ, a ふ or ひ starting a word) keeps its spelling, and so its analysis.
TEST(ImeMecabAnalyzerTest, ReadsHistoricalKanaAsWrittenAndLeavesModernTextAlone) {
  struct Case {
    std::u16string text;
    std::u16string word;
    std::u16string reading;
  };
  const Case historical[] = {
      {u"故郷に向かひて言ふことなし。", u"言ふ", u"イフ"}, {u"君を想ふ。", u"想ふ", u"オモフ"},
      {u"よく考へる人だ。", u"考へる", u"カンガヘル"},     {u"庭にゐる猫。", u"ゐる", u"ヰル"},
      {u"良心に従ひ独立して", u"に従ひ", u"ニシタガヒ"},       {u"職権を行ひ、この", u"行ひ", u"オコナヒ"},
      {u"と言ひけるを", u"言ひ", u"イヒ"},                     {u"柿食へば鐘が鳴る", u"食へ", u"クヘ"},
      {u"分け入つても分け入つても青い山", u"入つ", u"イツ"},   {u"と言つた。", u"言つ", u"イツ"},
  };
  for (const auto& c : historical) {
    const auto analysis = MecabAnalyzer::shared().parse(c.text);
    EXPECT_EQ(joinedSurfaces(analysis), c.text);
    bool found = false;
    for (const auto& m : analysis) {
      if (m.surface == c.word) {
        found = true;
        EXPECT_EQ(m.reading, c.reading);
      }
    }
    EXPECT_TRUE(found) << "the verb is not one word";
  }
  const std::u16string modern[] = {u"東京へ行く。",         u"彼がふと笑った。",     u"私はひたすら待った。",
                                   u"大ふろしきを広げる。", u"何かふと思い出した。", u"駅へたどり着く。",
                                   u"一人ひとりの声。",     u"東へと向かう。",       u"一つ一つ手に取る。",
                                   u"役に立つ。"};
  for (const auto& text : modern) EXPECT_EQ(modernKanaSpelling(text), text);
  // A word of the user's in historical kana is found as written and keeps the user's reading.
  MecabAnalyzer analyzer(MecabAnalyzer::findDictionary());
  analyzer.setUserWords({{u"思ひ出", u"オモヒデ"}});
  const auto withUserWord = analyzer.parse(u"夏の思ひ出を言ふ。");
  EXPECT_EQ(joinedSurfaces(withUserWord), u"夏の思ひ出を言ふ。");
  bool userWordFound = false;
  for (const auto& m : withUserWord) {
    if (m.userWord) {
      userWordFound = true;
      EXPECT_EQ(m.surface, u"思ひ出");
      EXPECT_EQ(m.reading, u"オモヒデ");
    }
  }
  EXPECT_TRUE(userWordFound);
  // Every respelling keeps the length, so offsets into the text hold.
  EXPECT_EQ(modernKanaSpelling(u"向かひて言ふ事"), u"向かいて言う事");
}

}  // namespace
}  // namespace orvanta::platform

namespace orvanta::platform {
namespace {

// The source of a user dictionary holds the user's names and readings: a signal that ends the
// process while mecab-dict-index runs leaves neither it nor its folder behind. The compiler here
// ends its parent as soon as it starts.
TEST(ImeMecabAnalyzerTest, ASignalWhileTheUserDictionaryCompilesLeavesNothingBehind) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("orvanta-user-dictionary-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "tmp");
  std::filesystem::permissions(dir / "tmp", std::filesystem::perms::owner_all);
  const std::filesystem::path compiler = dir / "mecab-dict-index";
  std::ofstream(compiler) << "#!/bin/sh\nkill -TERM $PPID\nsleep 5\n";
  std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
  const std::string dictionaryDir = MecabAnalyzer::findDictionary();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("ORVANTA_MECAB_DICT_INDEX", compiler.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "tmp").c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    removeTemporaryFilesOnSignal();
    try {
      const CompiledUserDictionary compiled(dictionaryDir, {{"百目鬼", 1, 1, 3000, "名詞,固有名詞,人名,名"}});
    } catch (...) {
    }
    ::_exit(0);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvanta::platform
