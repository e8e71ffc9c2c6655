// Word rules: their form, the matcher, and the rules of a user dictionary.
#include "platform/ime/reading_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table_reading_source.h"
#include "platform/ime/reading_adjustments.h"
#include "platform/locale/utf.h"
#include "reading/user_dictionary.h"
#include "tests/accuracy/analysis_readings.h"

namespace orvanta::platform {
namespace {

// The readings of an analysis after `rules`, joined by "|" so that a miss shows the word.
std::string readingsAfter(const ReadingRules& rules, std::vector<Morpheme> analysis, std::uint8_t styles = 0) {
  for (std::size_t i = 0; i < analysis.size(); ++i) rules.apply(analysis, i, styles);
  std::string out;
  for (const Morpheme& word : analysis) out += (out.empty() ? "" : "|") + utf16ToUtf8(word.reading);
  return out;
}

Morpheme word(std::u16string surface, std::u16string reading, WordClass wordClass = WordClass::Other) {
  return Morpheme{std::move(surface), std::move(reading), false, wordClass};
}

TEST(ReadingRulesTest, AppliesEachFormOfTheRulesWhereItsNeighboursSaySo) {
  struct Case {
    const char* name;
    const char* rules;
    std::vector<Morpheme> analysis;
    const char* readings;
  };
  const Case cases[] = {
      {"the neighbours decide",
       "空\tそら\tから\t+1=に +2=なる|する\n",
       {word(u"空", u"ソラ"), word(u"に", u"ニ"), word(u"する", u"スル")},
       "カラ|ニ|スル"},
      {"a neighbour that differs leaves the reading",
       "空\tそら\tから\t+1=に +2=なる|する\n",
       {word(u"空", u"ソラ"), word(u"に", u"ニ"), word(u"浮かぶ", u"ウカブ")},
       "ソラ|ニ|ウカブ"},
      {"another reading before leaves it too",
       "空\tそら\tから\t+1=に\n",
       {word(u"空", u"クウ"), word(u"に", u"ニ")},
       "クウ|ニ"},
      {"none of these",
       "間\tま\tあいだ\t-1=の -2!=茶|床\n",
       {word(u"茶", u"チャ"), word(u"の", u"ノ"), word(u"間", u"マ"), word(u"と", u"ト"),
        word(u"人", u"ヒト"), word(u"の", u"ノ"), word(u"間", u"マ")},
       "チャ|ノ|マ|ト|ヒト|ノ|アイダ"},
      {"a word's start and a reading's start",
       "入*\tはい*\tい*\t-1=<verb-stem>\n",
       {word(u"聞き", u"キキ", WordClass::VerbStem), word(u"入っ", u"ハイッ"), word(u"入っ", u"ハイッ")},
       "キキ|イッ|ハイッ"},
      {"a word's end, and no word at the sentence's start",
       "上手\t*\tうわて\t-1=*枚\n翁\tおう\tおきな\t-1=_\n",
       {word(u"翁", u"オウ"), word(u"一枚", u"イチマイ"), word(u"上手", u"ジョウズ")},
       "オキナ|イチマイ|ウワテ"},
      {"classes of words",
       "影\tかげ\tえい\t-1=<kanji-compound>\n親\tしん\tおや\t+1=<katakana-start>\n",
       {word(u"腫瘤", u"シュリュウ"), word(u"影", u"カゲ"), word(u"親", u"シン"), word(u"クラス", u"クラス"),
        word(u"の", u"ノ"), word(u"影", u"カゲ")},
       "シュリュウ|エイ|オヤ|クラス|ノ|カゲ"},
      {"a search over neighbours ends with the clause",
       "市場\tしじょう\tいちば\t+1=で +2..4=買*\n",
       {word(u"市場", u"シジョウ"), word(u"で", u"デ"), word(u"、", u""), word(u"魚", u"サカナ"),
        word(u"買う", u"カウ"), word(u"市場", u"シジョウ"), word(u"で", u"デ"), word(u"魚", u"サカナ"),
        word(u"を", u"ヲ"), word(u"買う", u"カウ")},
       "シジョウ|デ||サカナ|カウ|イチバ|デ|サカナ|ヲ|カウ"},
      {"a neighbour's reading",
       "初日\t*\tはつひ\t+1=の +2=出>で\n",
       {word(u"初日", u"ショニチ"), word(u"の", u"ノ"), word(u"出", u"シュツ")},
       "ハツヒ|ノ|デ"},
      {"rules in their order, each on the reading the one before left",
       "後\tのち\tご\n後*\tご*\tあと*\t+1=で\n後\tあと\tうしろ\t+1=で +2=見る\n",
       {word(u"後", u"ノチ"), word(u"で", u"デ"), word(u"会う", u"アウ")},
       "アト|デ|アウ"},
      {"no reading before", "此\t-\tこ\t+1=の\n", {word(u"此", u""), word(u"の", u"ノ")}, "コ|ノ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readingsAfter(ReadingRules::fromUtf8(c.rules), c.analysis), c.readings) << c.name;
  }
}

// A rule may ask for the style of the sentence: medical prose, the classical language, or not it.
TEST(ReadingRulesTest, ARuleMayAskForTheStyleOfTheSentence) {
  const ReadingRules rules = ReadingRules::fromUtf8(
      "両側\tりょうがわ\tりょうそく\tstyle=medical\n"
      "夜\tよる\tよ\tstyle=classical +1=の\n"
      "方\tほう\tかた\tstyle!=classical +1=様\n");
  const std::vector<Morpheme> analysis = {word(u"両側", u"リョウガワ"), word(u"夜", u"ヨル"), word(u"の", u"ノ"),
                                          word(u"方", u"ホウ"), word(u"様", u"サマ")};
  const struct {
    std::uint8_t styles;
    const char* readings;
  } cases[] = {
      {0, "リョウガワ|ヨル|ノ|カタ|サマ"},
      {ReadingRules::kMedicalProse, "リョウソク|ヨル|ノ|カタ|サマ"},
      {ReadingRules::kClassicalStyle, "リョウガワ|ヨ|ノ|ホウ|サマ"},
      {ReadingRules::kMedicalProse | ReadingRules::kClassicalStyle, "リョウソク|ヨ|ノ|ホウ|サマ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingsAfter(rules, analysis, c.styles), c.readings) << int{c.styles};
  }
}

TEST(ReadingRulesTest, ARuleThatCannotBeReadIsNamedByItsLine) {
  struct Case {
    const char* line;
    const char* problem;
  };
  const Case cases[] = {
      {"空\tそら", "expected word<TAB>reading before<TAB>reading after<TAB>conditions"},
      {"\tそら\tから", "the word is empty"},
      {"空\tsora\tから", "the reading before \"sora\" is not kana"},
      {"空\tそら\t", "the reading after is empty"},
      {"空\tそら\tから*", "ends in * (replaces a start) but the reading before names no start"},
      {"空\tそら\tから\t+1", "the condition \"+1\" has no ="},
      {"空\tそら\tから\tに", "the condition \"に\" has no ="},
      {"空\tそら\tから\tnext=に", "does not start with a neighbour"},
      {"空\tそら\tから\t+12=に", "does not start with a neighbour"},
      {"空\tそら\tから\t+3..2=に", "does not start with a neighbour"},
      {"空\tそら\tから\t+1=に||で", "names an empty word (write _ for no word)"},
      {"空\tそら\tから\t+1=<noun>", "the class <noun> is unknown"},
      {"空\tそら\tから\t+1=に>", "the reading of a neighbour is empty"},
      {"空\tそら\tから\t+1=に|で>で", "gives a reading (>) but names more than one word"},
      {"空\tそら\tから\t+1=*に>に", "gives a reading (>) to a word that it does not name whole"},
      {"空\tそら\tから\tstyle=legal", "names no style (style=medical or style=classical)"},
  };
  for (const Case& c : cases) {
    try {
      ReadingRules::fromUtf8(std::string("# rules\n\n") + c.line + "\n");
      ADD_FAILURE() << c.line << ": read without an error";
    } catch (const ReadingRuleError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("line 3: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
  }
}

TEST(ReadingRulesTest, AUserDictionaryHoldsWordsAndRules) {
  const auto dictionary = reading::readUserDictionary(
      "\xEF\xBB\xBF# names and rules\n百目鬼\tどうめき\n後\tご\tのち\t+1=に +2=述べる\r\n光\tひかる\n",
      "mine.tsv");
  ASSERT_EQ(dictionary.words.size(), 2u);
  EXPECT_EQ(dictionary.words[0].surface, u"光");
  EXPECT_EQ(dictionary.words[1].reading, u"ドウメキ");
  EXPECT_EQ(
      readingsAfter(dictionary.rules, {word(u"後", u"ゴ"), word(u"に", u"ニ"), word(u"述べる", u"ノベル")}),
      "ノチ|ニ|ノベル");

  struct Case {
    const char* contents;
    const char* detail;
  };
  const Case cases[] = {
      {"百目鬼\tどうめき\n後\tご\tのち\t+1=に +x=述べる\n",
       "mine.tsv: line 2: the condition \"+x=述べる\" does not start with a neighbour"},
      {"後\tご\tnochi\n", "mine.tsv: line 1: the reading after \"nochi\" is not kana"},
      {"後\tご\tのち\n\n百目鬼\n", "mine.tsv: line 3: expected text<TAB>reading"},
  };
  for (const Case& c : cases) {
    try {
      reading::readUserDictionary(c.contents, "mine.tsv");
      ADD_FAILURE() << c.contents << ": read without an error";
    } catch (const engine::ReadingTableError& error) {
      EXPECT_NE(error.detail().find(c.detail), std::string::npos) << error.detail();
      EXPECT_NE(error.userMessage().find("mine.tsv"), std::string::npos) << error.userMessage();
    }
  }
}

// The user's rules apply to the analysis of running text after the program's own, and leave it
// when they are removed.
TEST(ReadingRulesTest, TheUsersRulesReadRunningText) {
  MecabAnalyzer analyzer(MecabAnalyzer::findDictionary());
  const std::u16string text = u"彼は後に述べる。";
  EXPECT_EQ(readingOf(analyzer.parse(text)), u"カレハゴニノベル。");
  setUserReadingRules(ReadingRules::fromUtf8("後\tご\tのち\t+1=に +2=述べる\n"));
  EXPECT_EQ(readingOf(analyzer.parse(text)), u"カレハノチニノベル。");
  // The program's rule reads 空になる から; the user's rule, tried after it, has the last word.
  setUserReadingRules(ReadingRules::fromUtf8("空\tから\tそら\t+1=に\n"));
  EXPECT_EQ(readingOf(analyzer.parse(u"空になる。")), u"ソラニナル。");
  EXPECT_EQ(readingOf(analyzer.parse(text)), u"カレハゴニノベル。");
  setUserReadingRules({});
  EXPECT_EQ(readingOf(analyzer.parse(u"空になる。")), u"カラニナル。");
}

}  // namespace
}  // namespace orvanta::platform
