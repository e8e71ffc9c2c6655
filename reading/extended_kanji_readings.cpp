// Readings of extended kanji runs.
#include "reading/extended_kanji_readings.h"

#include <optional>

#include "engine/char_class.h"
#include "platform/ime/kanji_dictionary.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/cp932.h"
#include "platform/locale/kana.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {

// Removes U+FE00–FE0F as single units and U+E0100–E01EF as surrogate pairs; a DB40 not followed by
// such a low half is kept as it is.
std::u16string withoutVariationSelectors(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xFE00 && unit <= 0xFE0F) continue;
    // U+E0100-U+E01EF: the high half DB40, the low half DD00-DDEF.
    if (unit == 0xDB40 && i + 1 < text.size() && text[i + 1] >= 0xDD00 && text[i + 1] <= 0xDDEF) {
      ++i;
      continue;
    }
    out.push_back(unit);
  }
  return out;
}

std::u16string readableForm(std::u16string_view text) {
  std::u16string out = withoutVariationSelectors(text);
  // The kanji dictionary is read only for a text that holds a kanji outside JIS X 0208.
  const platform::KanjiDictionary* dictionary = nullptr;
  std::u16string readable;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char16_t unit = out[i];
    char32_t codePoint = unit;
    std::size_t length = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
        out[i + 1] <= 0xDFFF) {
      // For example D842 DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7.
      codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (out[i + 1] - 0xDC00u);
      length = 2;
    }
    std::optional<char32_t> standard;
    if (codePoint >= 0x3400 && engine::isExtendedKanji(codePoint) &&
        !platform::KanjiDictionary::isJisX0208Kanji(codePoint)) {
      if (dictionary == nullptr) {
        dictionary = &platform::KanjiDictionary::shared();
        readable.assign(out, 0, i);
      }
      standard = dictionary->standardFormOf(codePoint);
    }
    if (dictionary != nullptr) {
      // Standard forms are kanji of JIS X 0208, one unit each.
      if (standard) {
        readable.push_back(static_cast<char16_t>(*standard));
      } else {
        readable.append(out, i, length);
      }
    }
    // Skips the low half of a pair read as one character.
    i += length - 1;
  }
  return dictionary == nullptr ? out : readable;
}

std::u16string ReadableFormFilter::reading(std::u16string_view text) {
  return then_.reading(readableForm(text));
}

std::u16string BeyondCp932Readings::reading(std::u16string_view text) {
  bool fitsCp932 = true;
  // The input method is used only when every unit has a code page 932 code.
  for (const char16_t unit : text) fitsCp932 = fitsCp932 && platform::cp932CodeOf(unit) != 0;
  if (fitsCp932) return inputMethod_.reading(text);
  std::u16string reading;
  for (const platform::Morpheme& morpheme : platform::MecabAnalyzer::shared().parse(text)) {
    // A morpheme's reading is used when it has one; otherwise its surface is kept, unless it holds
    // a kanji.
    if (!morpheme.reading.empty()) {
      reading += morpheme.reading;
      continue;
    }
    for (std::size_t i = 0; i < morpheme.surface.size(); ++i) {
      const char16_t unit = morpheme.surface[i];
      char32_t codePoint = unit;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < morpheme.surface.size()) {
        codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (morpheme.surface[i + 1] - 0xDC00u);
      }
      // One unread kanji empties the whole result, so that no reading skips a kanji.
      if (engine::isExtendedKanji(codePoint) || engine::continuesKanjiRun(codePoint)) return {};
    }
    reading += morpheme.surface;
  }
  // The joined readings are normalised; when kanaOnly gives nothing, the result is empty.
  return platform::kanaOnly(normalizeReading(reading)).value_or(std::u16string());
}

}  // namespace orvanta::reading
