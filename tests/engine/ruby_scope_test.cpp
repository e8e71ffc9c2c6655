// The scope of an automatic run: which words of the scanned text keep their ruby, word by word,
// at every occurrence or at the first only.
#include "engine/ruby_scope.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scan_progress.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "platform/locale/utf.h"

namespace orvanta::engine {
namespace {

// A few kanji with their levels as KANJIDIC2 gives them (grade 8 as the jōyō level); any other
// kanji is outside the jōyō list.
class FixedLevels final : public KanjiLevels {
 public:
  int levelOf(char32_t kanji) const override {
    static const std::map<char32_t, int> levels = {
        {U'国', 2}, {U'語', 2},          {U'辞', 4}, {U'典', 4}, {U'学', 1}, {U'校', 1}, {U'読', 2},
        {U'遊', 3}, {U'捕', kJoyoLevel}, {U'今', 2}, {U'日', 1}, {U'人', 1}, {U'集', 3},
    };
    const auto found = levels.find(kanji);
    return found == levels.end() ? kBeyondJoyoLevel : found->second;
  }
};

// The words of the runs that the dictionary would find in them.
class FixedWords final : public WordSplitter {
 public:
  std::vector<RunWord> words(std::u16string_view run, std::u16string_view reading) override {
    if (run == u"国語辞典" && reading == u"こくごじてん") return {{2, u"こくご"}, {2, u"じてん"}};
    if (run == u"語彙集" && reading == u"ごいしゅう") return {{2, u"ごい"}, {1, u"しゅう"}};
    // A splitter whose words do not add up to the run is not believed.
    if (run == u"学校") return {{1, u"がっ"}};
    return {{run.size(), std::u16string(reading)}};
  }
};

class NoProgress final : public ScanProgress {
 public:
  void setTotal(std::int64_t) override {}
  void setPosition(std::int64_t) override {}
};

// The scan in the text form 漢字(かんじ), so that a case reads as the output does.
class TextForm final : public RubyTextWriter {
 public:
  void plain(std::u16string_view text) override { out.append(text); }
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override {
    out += std::u16string(kanji) + u"(" + std::u16string(reading) + u")" + std::u16string(okurigana);
  }
  std::u16string out;
};

std::string scanned(const std::u16string& text, const RubyScope& scope) {
  TableReadingSource readings;
  const std::map<std::u16string, std::u16string> table = {
      {u"国語辞典", u"こくごじてん"}, {u"語彙", u"ごい"},           {u"語彙を", u"ごいを"},
      {u"語彙集", u"ごいしゅう"},     {u"学校", u"がっこう"},       {u"読む", u"よむ"},
      {u"遊ぶ", u"あそぶ"},           {u"捕まえる", u"つかまえる"}, {u"今日", u"きょう"},
      {u"今日は", u"こんにちは"},     {u"薔薇", u"ばら"},           {u"人", u"ひと"}};
  for (const auto& [text, reading] : table) readings.add(text, reading);
  NoProgress progress;
  TextForm out;
  FixedLevels levels;
  FixedWords words;
  ScanOptions options;
  options.scope = scope;
  options.levels = &levels;
  options.words = &words;
  scanText(text, readings, progress, out, options);
  return platform::utf16ToUtf8(out.out);
}

TEST(RubyScopeTest, WordsGetRubyWhenOneOfTheirKanjiIsBeyondTheScope) {
  struct Case {
    const char16_t* text;
    RubyScope scope;
    const char* expected;
  };
  const Case cases[] = {
      // Every run, as the automatic run always did: one group per run, not split.
      {u"国語辞典", {0, false}, "国語辞典(こくごじてん)"},
      // Every kanji of the word taught by the grade: no ruby.
      {u"学校、国語辞典", {4, false}, "学校、国語辞典"},
      {u"学校", {1, false}, "学校"},
      // A run of two words: ruby on the one beyond the grade only.
      {u"国語辞典", {3, false}, "国語辞典(じてん)"},
      {u"国語辞典", {1, false}, "国語(こくご)辞典(じてん)"},
      // One kanji beyond the jōyō list: the ruby stands over the whole word, never half of it.
      {u"語彙を", {kJoyoLevel, false}, "語彙(ごい)を"},
      {u"語彙集", {kJoyoLevel, false}, "語彙(ごい)集"},
      {u"語彙集", {6, false}, "語彙(ごい)集"},
      // Okurigana stay outside, with the word or without ruby.
      {u"読む遊ぶ", {2, false}, "読む遊(あそ)ぶ"},
      {u"捕まえる", {6, false}, "捕(つか)まえる"},
      {u"捕まえる", {kJoyoLevel, false}, "捕まえる"},
      // A splitter whose words do not make up the run leaves the run whole.
      {u"学校", {0, true}, "学校(がっこう)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanned(c.text, c.scope), c.expected)
        << platform::utf16ToUtf8(c.text) << " " << scopeLevelName(c.scope.aboveLevel);
  }
}

TEST(RubyScopeTest, FirstOnlyGivesEachWordRubyOnce) {
  struct Case {
    const char16_t* text;
    RubyScope scope;
    const char* expected;
  };
  const Case cases[] = {
      {u"薔薇、人、薔薇。人", {0, true}, "薔薇(ばら)、人(ひと)、薔薇。人"},
      {u"薔薇、人、薔薇。人", {kJoyoLevel, true}, "薔薇(ばら)、人、薔薇。人"},
      {u"薔薇、人、薔薇。人", {kJoyoLevel, false}, "薔薇(ばら)、人、薔薇(ばら)。人"},
      // The word, not the run: 語彙 of 語彙集 was its first occurrence.
      {u"語彙集、語彙", {0, true}, "語彙(ごい)集(しゅう)、語彙"},
      // The same kanji read otherwise is another word.
      {u"今日、今日は、今日", {0, true}, "今日(きょう)、今日(こんにち)は、今日"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanned(c.text, c.scope), c.expected)
        << platform::utf16ToUtf8(c.text) << " " << scopeLevelName(c.scope.aboveLevel);
  }
}

TEST(RubyScopeTest, ScopesHaveTheirNames) {
  EXPECT_EQ(scopeLevelNamed("all"), 0);
  EXPECT_EQ(scopeLevelNamed("grade-1"), 1);
  EXPECT_EQ(scopeLevelNamed("grade-6"), 6);
  EXPECT_EQ(scopeLevelNamed("joyo"), kJoyoLevel);
  for (const char* bad : {"grade-0", "grade-7", "grade-10", "grade", "Joyo ", ""}) {
    EXPECT_FALSE(scopeLevelNamed(bad)) << bad;
  }
  for (int level = 0; level <= kJoyoLevel; ++level) EXPECT_EQ(scopeLevelNamed(scopeLevelName(level)), level);
}

TEST(RubyScopeTest, TheLevelOfARunIsItsHighestKanjisAndMarksHaveNone) {
  const FixedLevels levels;
  EXPECT_EQ(highestLevel(u"国語辞典", levels), 4);
  EXPECT_EQ(highestLevel(u"人々", levels), 1);  // 々 repeats, it is no kanji of its own
  EXPECT_EQ(highestLevel(u"語彙", levels), kBeyondJoyoLevel);
  EXPECT_EQ(highestLevel(u"𠮷", levels), kBeyondJoyoLevel);  // an ideograph of plane 2
  EXPECT_EQ(highestLevel(u"ヶ", levels), 0);
}

}  // namespace
}  // namespace orvanta::engine
