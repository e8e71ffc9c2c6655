// basImm32: the readings of a text from the input method's reverse conversion, through the
// two-call ImmGetConversionListA protocol and the CANDIDATELIST it writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ime/input_method_api.h"

namespace orvanta::reading {

// A list of readings in the input method's order; nullopt when no conversion list was obtained,
// which is distinct from an empty list.
using ReadingCandidateList = std::optional<std::vector<std::u16string>>;

class basImm32 {
 public:
  // `mainWindow` is the handle of the main window (Form1), whose default IME window is asked.
  basImm32(platform::InputMethodApi& api, platform::WindowHandle mainWindow);

  // The first candidate exactly as the input method gives it; empty when there is none.
  std::u16string IME_getReading(std::u16string_view text);
  // Every candidate, normalised (full-width, then hiragana), in the input method's order.
  ReadingCandidateList IME_getReadingList(std::u16string_view text);

 private:
  struct ConversionList;
  std::optional<ConversionList> fetchConversionList(std::u16string_view text);

  platform::InputMethodApi& api_;
  platform::WindowHandle mainWindow_;
};

// `text` without its leading and trailing spaces (U+0020 and the ideographic space U+3000).
std::u16string_view trimSpaces(std::u16string_view text);

}  // namespace orvanta::reading
