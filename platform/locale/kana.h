// The Japanese locale's width and kana mappings, as Windows' locale mapping does them
// (LCMAP_FULLWIDTH and LCMAP_HIRAGANA under the Japanese locale).
#pragma once

#include <string>
#include <string_view>

namespace orvanta::platform {

// Half-width katakana to full-width, composing ﾞ and ﾟ with the kana before them (ｶﾞ → ガ,
// ﾎﾟ → ポ, ｳﾞ → ヴ); ｡｢｣､･ｰ to 。「」、・ー; ASCII 0x21-0x7E to U+FF01-U+FF5E and the space to
// U+3000. Everything else is unchanged.
std::u16string toFullWidth(std::u16string_view text);

// Katakana U+30A1-U+30F6 to hiragana U+3041-U+3096, ヽヾ to ゝゞ. Everything else is unchanged.
std::u16string toHiragana(std::u16string_view text);

}  // namespace orvanta::platform
