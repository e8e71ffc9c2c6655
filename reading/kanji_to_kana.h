// KanjiToKana: the reading source that asks the input method for the first reading of a text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/reading_source.h"
#include "reading/basImm32.h"

namespace orvanta::reading {

class KanjiToKana final : public engine::ReadingSource {
 public:
  explicit KanjiToKana(basImm32& ime);
  // The first candidate of `text`, normalised; empty when there is none.
  std::u16string reading(std::u16string_view text) override;

 private:
  basImm32& ime_;
};

// KanjiToKana over an input method of its own, for a thread of its own.
class KanjiToKanaOfItsOwn final : public engine::ReadingSource {
 public:
  KanjiToKanaOfItsOwn(std::unique_ptr<platform::InputMethodApi> api, platform::WindowHandle window)
      : api_(std::move(api)), ime_(*api_, window), lookup_(ime_) {}
  std::u16string reading(std::u16string_view text) override { return lookup_.reading(text); }

 private:
  std::unique_ptr<platform::InputMethodApi> api_;
  basImm32 ime_;
  KanjiToKana lookup_;
};

// A candidate as a Reading: full-width first (so that half-width voiced marks join their kana),
// then hiragana.
std::u16string normalizeReading(std::u16string_view candidate);

}  // namespace orvanta::reading
