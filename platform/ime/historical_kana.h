// Older text spells verb endings in historical kana (言ふ, 向かひて, 考へる, ゐる), which IPAdic does
// not know: it splits 言ふ into 言 ゲン and a made-up word ふこ. The analyzer reads such text in
// modern spelling, one kana for one kana so that every offset stays, and gives the words back
// their spelling as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {

// `text` with the historical spellings of verb endings in modern kana (ゐ い, ゑ え; ふ う, ひ い
// and へ え right after a verb's kanji, or after its stem's one kana, where what follows fits a
// verb), of the same length; `text` itself where nothing changes. Modern text keeps its spelling:
// a particle へ or a ふ starting a word stays.
std::u16string modernKanaSpelling(std::u16string_view text);

// Gives the words of an analysis of `modern` (modernKanaSpelling of `written`) the surfaces of
// `written`, and the kana of their readings that were respelt the kana as written (イウ of 言う
// becomes イフ of 言ふ), so that a reading ends in the okurigana as written.
void restoreWrittenSpelling(std::u16string_view written, std::u16string_view modern,
                            std::vector<Morpheme>& analysis);

}  // namespace orvanta::platform
