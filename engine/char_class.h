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

// True when the first character of `c` is kanji. An empty text is no kanji.
inline bool CharTypeIsKanji(std::u16string_view c) noexcept {
  return !c.empty() && classOf(c.front()) == CharClass::Kanji;
}

// True when the first character of `c` is hiragana. An empty text is no hiragana.
inline bool CharTypeIsHiragana(std::u16string_view c) noexcept {
  return !c.empty() && classOf(c.front()) == CharClass::Hiragana;
}

}  // namespace orvanta::engine
