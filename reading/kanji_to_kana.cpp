// KanjiToKana and the normalisation of candidates into Readings.
#include "reading/kanji_to_kana.h"

#include "platform/locale/kana.h"

namespace orvanta::reading {

KanjiToKana::KanjiToKana(basImm32& ime) : ime_(ime) {}

std::u16string KanjiToKana::reading(std::u16string_view text) {
  return normalizeReading(ime_.IME_getReading(text));
}

std::u16string normalizeReading(std::u16string_view candidate) {
  return platform::toHiragana(platform::toFullWidth(candidate));
}

}  // namespace orvanta::reading
