// Real lookups: basImm32 and KanjiToKana over the MeCab reverse-conversion engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ime/mecab_input_method.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {
namespace {

class ReadingMecabLookupTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::InputMethodApi> api = platform::createMecabInputMethod();
  basImm32 ime{*api, 0x10};
  KanjiToKana kanjiToKana{ime};
};

TEST_F(ReadingMecabLookupTest, ReadingsOfKanjiRuns) {
  struct Case {
    std::u16string text;
    std::u16string reading;
  };
  const Case cases[] = {
      {u"漢字", u"かんじ"},          {u"食べ", u"たべ"},     {u"東京都", u"とうきょうと"},
      {u" 学校\u3000", u"がっこう"}, {u"ａｂｃ", u"ａｂｃ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kanjiToKana.reading(c.text), c.reading);
  }
}

TEST_F(ReadingMecabLookupTest, ListHoldsDistinctCandidatesBestFirst) {
  const auto list = ime.IME_getReadingList(u"漢字");
  ASSERT_TRUE(list);
  ASSERT_FALSE(list->empty());
  EXPECT_LE(list->size(), static_cast<std::size_t>(platform::kMaxCandidates));
  EXPECT_EQ(list->front(), u"かんじ");
  EXPECT_EQ(ime.IME_getReading(u"漢字"), u"カンジ");

  const auto several = ime.IME_getReadingList(u"日本");
  ASSERT_TRUE(several);
  EXPECT_GE(several->size(), 2u);
  EXPECT_NE(std::find(several->begin(), several->end(), u"にほん"), several->end());
  std::vector<std::u16string> sorted = *several;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(ReadingMecabLookupTest, BlankTextHasNoList) {
  EXPECT_EQ(ime.IME_getReadingList(u" \u3000"), std::nullopt);
  EXPECT_EQ(kanjiToKana.reading(u""), u"");
}

}  // namespace
}  // namespace orvanta::reading
