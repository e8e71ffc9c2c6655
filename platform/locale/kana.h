// The Japanese locale's width and kana mappings, as Windows' locale mapping does them
// (LCMAP_FULLWIDTH and LCMAP_HIRAGANA under the Japanese locale).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// Half-width katakana to full-width, composing ﾞ and ﾟ with the kana before them (ｶﾞ → ガ,
// ﾎﾟ → ポ, ｳﾞ → ヴ); ｡｢｣､･ｰ to 。「」、・ー; ASCII 0x21-0x7E to U+FF01-U+FF5E and the space to
// U+3000. Everything else is unchanged.
std::u16string toFullWidth(std::u16string_view text);

// Katakana U+30A1-U+30F6 to hiragana U+3041-U+3096, ヽヾ to ゝゞ. Everything else is unchanged.
std::u16string toHiragana(std::u16string_view text);

// Hiragana U+3041-U+3096 to katakana U+30A1-U+30F6, ゝゞ to ヽヾ (LCMAP_KATAKANA). Everything else is
// unchanged.
std::u16string toKatakana(std::u16string_view text);

// Whether `unit` may stand in a reading: hiragana, full-width katakana, the long-vowel mark ー and
// the kana iteration marks ゝゞヽヾ.
bool isReadingKana(char16_t unit) noexcept;

// Whether `unit` is sound-less: a space, a line end or another control character, punctuation or
// a bracket (。、「」・！), which a reading leaves out. Letters, digits, kanji and marks such as 〆
// are not: they have sounds that a reading must spell.
bool isSilentMark(char16_t unit) noexcept;

// `reading` with its sound-less marks left out; nothing when it holds anything else that is not
// kana (a letter, a digit, a kanji), since ruby must spell every sound in kana.
std::optional<std::u16string> kanaOnly(std::u16string_view reading);

}  // namespace orvanta::platform
