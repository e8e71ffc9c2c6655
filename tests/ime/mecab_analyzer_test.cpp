// The MeCab analyzer with the installed IPAdic: surfaces, katakana readings, unknown words.
#include "platform/ime/mecab_analyzer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ime/input_method_error.h"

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
