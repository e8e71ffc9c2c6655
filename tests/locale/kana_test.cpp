// The Japanese locale's full-width and hiragana mappings, which normalise the readings of the
// input method.
#include "platform/locale/kana.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::platform {
namespace {

struct MappingCase {
  std::u16string input;
  std::u16string expected;
};

TEST(KanaTest, FullWidthComposesSoundMarksAndWidensAsciiAndPunctuation) {
  const MappingCase cases[] = {
      {u"ｶﾞ", u"ガ"},
      {u"ﾎﾟ", u"ポ"},
      {u"ｳﾞ", u"ヴ"},
      {u"ﾊﾞﾋﾟﾌﾍﾞﾎﾟ", u"バピフベポ"},
      {u"ﾂﾞﾃﾞﾄﾞｷﾞｿﾞ", u"ヅデドギゾ"},
      {u"ｶﾟ", u"カ゜"},  // no semi-voiced form: the mark stays on its own
      {u"ｯﾞ", u"ッ゛"},  // small tsu takes no voiced mark
      {u"ｱﾞ", u"ア゛"},
      {u"ﾞｶ", u"゛カ"},           // a mark with no kana before it
      {u"ｶ", u"カ"},              // a kana at the very end
      {u"ｶﾞﾞ", u"ガ゛"},          // only one mark composes
      {u"ｶ\u3099", u"カ\u3099"},  // a combining mark is not the half-width one
      {u"ｦｧｨｩｪｫｬｭｮｯｰﾝ", u"ヲァィゥェォャュョッーン"},
      {u"｡｢｣､･ｰ", u"。「」、・ー"},
      {u"!09AZaz~\\", u"！０９ＡＺａｚ～＼"},
      {u"a b", u"ａ\u3000ｂ"},
      {u"\t\r\n\x7F", u"\t\r\n\x7F"},  // control characters are not ASCII 0x21-0x7E
      {u"漢字かなカナ", u"漢字かなカナ"},
      {u"ＡＢ", u"ＡＢ"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toFullWidth(c.input), c.expected) << "input of " << c.input.size() << " units";
  }
}

TEST(KanaTest, HiraganaMapsTheKatakanaBlockAndIterationMarks) {
  const MappingCase cases[] = {
      {u"ァアカガン", u"ぁあかがん"},
      {u"ヴ", u"ゔ"},
      {u"ヵヶ", u"ゕゖ"},
      {u"ヽヾ", u"ゝゞ"},
      {u"ヷヸヹヺ", u"ヷヸヹヺ"},  // beyond U+30F6: unchanged
      {u"ー・", u"ー・"},
      {u"ｶ", u"ｶ"},  // half-width is left to toFullWidth
      {u"漢字ひらがなABC", u"漢字ひらがなABC"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(toHiragana(c.input), c.expected);
}

// The way back: the hiragana block and its iteration marks, the rest as it is.
TEST(KanaTest, KatakanaMapsTheHiraganaBlockAndIterationMarks) {
  EXPECT_EQ(toKatakana(u"ぁあかがんゔゕゖゝゞ"), u"ァアカガンヴヵヶヽヾ");
  EXPECT_EQ(toKatakana(u"ー・漢字カナABCｶ"), u"ー・漢字カナABCｶ");
  EXPECT_EQ(toHiragana(toKatakana(u"おそれる")), u"おそれる");
}

TEST(KanaTest, FullWidthThenHiraganaNormalisesAHalfWidthReading) {
  EXPECT_EQ(toHiragana(toFullWidth(u"ﾄｳｷｮｳ ﾀﾜｰ")), u"とうきょう\u3000たわー");
  EXPECT_EQ(toHiragana(toFullWidth(u"ｳﾞｧｲｵﾘﾝ")), u"ゔぁいおりん");
}

}  // namespace
}  // namespace orvanta::platform
