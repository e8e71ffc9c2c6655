// Readings for the kanji runs that --extended-kanji gives the scanner, which may hold variation
// selectors and characters that code page 932 does not have (𠮷, 葛󠄀).
#pragma once

#include <string>
#include <string_view>

#include "engine/reading_source.h"

namespace orvanta::reading {

// `text` without its variation selectors: they choose a glyph and leave the reading alone.
std::u16string withoutVariationSelectors(std::u16string_view text);

// `text` as the readings' dictionaries can read it: without its variation selectors, and each
// variant kanji outside JIS X 0208 in its standard form (髙橋 as 高橋, 﨑山 as 崎山, 德永 as 徳永),
// which the kanji dictionary gives; every other character as it is. Each character maps on its
// own, so the form of a part of a text is that part of the text's form.
std::u16string readableForm(std::u16string_view text);

// Asks `then` for readableForm(text): the ruby stands over the text's own characters, read as
// their standard forms.
class ReadableFormFilter final : public engine::ReadingSource {
 public:
  explicit ReadableFormFilter(engine::ReadingSource& then) : then_(then) {}
  std::u16string reading(std::u16string_view text) override;

 private:
  engine::ReadingSource& then_;
};

// The input method takes texts in code page 932, where 𠮷 would arrive as "?": a text holding a
// character without a code page 932 form is read by the analyzer itself, in Unicode (so that a user
// word such as 𠮷野 still applies); every other text is asked of `inputMethod`. A text that the
// analyzer cannot read whole gets no reading rather than a reading that skips a kanji.
class BeyondCp932Readings final : public engine::ReadingSource {
 public:
  explicit BeyondCp932Readings(engine::ReadingSource& inputMethod) : inputMethod_(inputMethod) {}
  std::u16string reading(std::u16string_view text) override;

 private:
  engine::ReadingSource& inputMethod_;
};

}  // namespace orvanta::reading
