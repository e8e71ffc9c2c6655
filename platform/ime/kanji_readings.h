// The readings of single kanji from KANJIDIC2 (EDRDG, CC BY-SA 4.0), compiled into the program
// from the build machine's kanjidic-xml (generator/make_kanji_readings.py): the analysis reads by
// them a kanji that its dictionary does not know, at no cost of reading KANJIDIC2 when it runs.
// Empty when the build machine had no KANJIDIC2.
#pragma once

#include <string_view>
#include <vector>

namespace orvanta::platform {

// The first Sino-Japanese reading of `kanji` in katakana (膵 スイ, 窩 カ), the sound it has in the
// compounds of technical words; empty when KANJIDIC2 gives none.
std::u16string_view kanjiSoundReading(char32_t kanji);

// The native readings of `kanji`, in KANJIDIC2's order, as hiragana with a "." before the
// okurigana of those that have them (霙 みぞれ; 惧 おそ.れる; 敢 あ.えて, あ.えない, あ.えず).
std::vector<std::u16string_view> kanjiNativeReadings(char32_t kanji);

}  // namespace orvanta::platform
