// The three character classes, decided by the code page 932 code of a character.
#include "engine/char_class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvanta::engine {
namespace {

struct ClassCase {
  const char* what;
  char16_t character;
  CharClass expected;
};

TEST(CharClassTest, ClassifiesTheEdgesOfBothRanges) {
  const ClassCase cases[] = {
      {"ぁ first hiragana", u'ぁ', CharClass::Hiragana},
      {"ん last hiragana", u'ん', CharClass::Hiragana},
      {"を", u'を', CharClass::Hiragana},
      {"ゐ", u'ゐ', CharClass::Hiragana},
      {"ゔ has no form", u'ゔ', CharClass::Other},
      {"ゕ has no form", u'\u3095', CharClass::Other},
      {"ゝ", u'ゝ', CharClass::Other},
      {"ゞ", u'ゞ', CharClass::Other},
      {"゛", u'゛', CharClass::Other},
      {"亜 first kanji", u'亜', CharClass::Kanji},
      {"熙 last kanji", u'熙', CharClass::Kanji},
      {"腕 last of level 1", u'腕', CharClass::Kanji},
      {"弌 first of level 2", u'弌', CharClass::Kanji},
      {"々", u'々', CharClass::Other},
      {"〆", u'〆', CharClass::Other},
      {"〇", u'〇', CharClass::Other},
      {"纊 IBM extension kanji", u'纊', CharClass::Other},
      {"髙 IBM extension kanji", u'髙', CharClass::Other},
      {"① NEC row 13", u'①', CharClass::Other},
      {"ア", u'ア', CharClass::Other},
      {"ヶ", u'ヶ', CharClass::Other},
      {"ｱ half-width", u'ｱ', CharClass::Other},
      {"ー", u'ー', CharClass::Other},
      {"・", u'・', CharClass::Other},
      {"U+4E02 CJK without a form", u'\u4E02', CharClass::Other},
      {"A", u'A', CharClass::Other},
      {"7", u'7', CharClass::Other},
      {"? itself", u'?', CharClass::Other},
      {"space", u' ', CharClass::Other},
      {"ideographic space", u'\u3000', CharClass::Other},
      {"CR", u'\r', CharClass::Other},
      {"Ａ full-width", u'Ａ', CharClass::Other},
      {"high surrogate", u'\xD842', CharClass::Other},
      {"low surrogate", u'\xDFB7', CharClass::Other},
      {"private use", u'\uE000', CharClass::Other},
  };
  for (const auto& c : cases) {
    const std::u16string text(1, c.character);
    EXPECT_EQ(classOf(c.character), c.expected) << c.what;
    EXPECT_EQ(CharTypeIsKanji(text), c.expected == CharClass::Kanji) << c.what;
    EXPECT_EQ(CharTypeIsHiragana(text), c.expected == CharClass::Hiragana) << c.what;
  }
}

// The classes are exactly the 83 hiragana ぁ-ん and the 6,355 kanji of JIS X 0208 rows 16-84,
// which code page 932 places at 0x889F-0xEAA4.
TEST(CharClassTest, ClassesHoldExactlyTheJisHiraganaAndKanji) {
  int kanji = 0;
  int hiragana = 0;
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto unit = static_cast<char16_t>(c);
    const CharClass charClass = classOf(unit);
    if (charClass == CharClass::Hiragana) {
      ++hiragana;
      EXPECT_TRUE(c >= 0x3041 && c <= 0x3093) << std::hex << c;
    } else if (charClass == CharClass::Kanji) {
      ++kanji;
      const std::uint16_t code = platform::cp932CodeOf(unit);
      EXPECT_TRUE(code >= 0x889F && code <= 0xEAA4) << std::hex << c;
    }
  }
  EXPECT_EQ(hiragana, 83);
  EXPECT_EQ(kanji, 6355);
}

TEST(CharClassTest, PredicatesLookAtTheFirstCharacterOnly) {
  EXPECT_TRUE(CharTypeIsKanji(u"漢a"));
  EXPECT_FALSE(CharTypeIsKanji(u"a漢"));
  EXPECT_TRUE(CharTypeIsHiragana(u"か漢"));
  EXPECT_FALSE(CharTypeIsHiragana(u"漢か"));
  EXPECT_FALSE(CharTypeIsKanji(u""));
  EXPECT_FALSE(CharTypeIsHiragana(u""));
}

}  // namespace
}  // namespace orvanta::engine
