// The reading lookup made on first use.
#include "ui/reading_lookup.h"

#include <utility>

namespace orvanta::ui {

InputMethodReadingLookup::InputMethodReadingLookup(InputMethodFactory makeInputMethod,
                                                   WindowHandleSource mainWindow)
    : makeInputMethod_(std::move(makeInputMethod)), mainWindow_(std::move(mainWindow)) {}

InputMethodReadingLookup::~InputMethodReadingLookup() = default;

reading::basImm32& InputMethodReadingLookup::ime() {
  if (!ime_) {
    auto inputMethod = makeInputMethod_();
    auto ime = std::make_unique<reading::basImm32>(*inputMethod, mainWindow_());
    kanjiToKana_ = std::make_unique<reading::KanjiToKana>(*ime);
    ime_ = std::move(ime);
    inputMethod_ = std::move(inputMethod);
  }
  return *ime_;
}

reading::ReadingCandidateList InputMethodReadingLookup::IME_getReadingList(std::u16string_view text) {
  return ime().IME_getReadingList(text);
}

engine::ReadingSource& InputMethodReadingLookup::kanjiToKana() {
  ime();
  return *kanjiToKana_;
}

}  // namespace orvanta::ui
