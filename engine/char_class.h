// The three classes of a character for automatic ruby, decided by its code in code page 932.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/locale/cp932.h"

namespace orvanta::engine {

enum class CharClass { Kanji, Hiragana, Other };

// Code page 932 codes of the two classes, inclusive: JIS X 0208 rows 16-84 (亜 to 熙) and
// ぁ to ん. The NEC and IBM extension kanji lie above 0xEAA4 and are therefore Other.
inline constexpr std::uint16_t kKanjiFirst = 0x889F;
inline constexpr std::uint16_t kKanjiLast = 0xEAA4;
inline constexpr std::uint16_t kHiraganaFirst = 0x829F;
inline constexpr std::uint16_t kHiraganaLast = 0x82F1;

// A unit without a code page 932 form has the code of "?" (63), so it is Other.
inline CharClass classOf(char16_t unit) noexcept {
  const std::uint16_t code = platform::cp932CodeOf(unit);
  if (code >= kKanjiFirst && code <= kKanjiLast) return CharClass::Kanji;
  if (code >= kHiraganaFirst && code <= kHiraganaLast) return CharClass::Hiragana;
  return CharClass::Other;
}

// The wider idea of kanji that names and older texts need (--extended-kanji), on code points:
// every CJK ideograph, JIS X 0208 or not (髙 﨑 𠮷): the unified ideographs with extension A and
// the extensions in planes 2 and 3, and the compatibility ideographs; and 〆, which starts a word
// as a kanji does (〆切 しめきり).
inline bool isExtendedKanji(char32_t codePoint) noexcept {
  return (codePoint >= 0x4E00 && codePoint <= 0x9FFF) || (codePoint >= 0x3400 && codePoint <= 0x4DBF) ||
         codePoint == U'〆' || (codePoint >= 0xF900 && codePoint <= 0xFAFF) ||
         (codePoint >= 0x20000 && codePoint <= 0x323AF) || (codePoint >= 0x2F800 && codePoint <= 0x2FA1F);
}

// Marks that belong to the kanji run before them under --extended-kanji: the iteration mark 々 and
// the small ヶ of place names and counters (人々, 関ヶ原, 三ヶ月), the zero of kanji numerals
// (二〇二四, see continuesNumber), and the variation selectors that choose a kanji's glyph (葛󠄀: the
// ideographic variation selectors U+E0100-U+E01EF and the standardized ones).
inline bool continuesKanjiRun(char32_t codePoint) noexcept {
  return codePoint == U'々' || codePoint == U'〇' || codePoint == U'ヶ' ||
         (codePoint >= 0xFE00 && codePoint <= 0xFE0F) || (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
}

// Whether 〇 after `last`, the last character of a kanji run, continues it: after a kanji digit it
// is the zero of a number written digit by digit (二〇二四年); elsewhere it is the circle that
// stands for a name or a number left out (〇〇さん, 第〇回), which has no reading.
inline bool continuesNumber(char32_t last) noexcept {
  return std::u32string_view(U"〇一二三四五六七八九").find(last) != std::u32string_view::npos;
}

// True when the first character of `c` is kanji. An empty text is no kanji.
inline bool CharTypeIsKanji(std::u16string_view c) noexcept {
  return !c.empty() && classOf(c.front()) == CharClass::Kanji;
}

// True when the first character of `c` is hiragana. An empty text is no hiragana.
inline bool CharTypeIsHiragana(std::u16string_view c) noexcept {
  return !c.empty() && classOf(c.front()) == CharClass::Hiragana;
}

}  // namespace orvanta::engine
