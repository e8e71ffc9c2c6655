// The reading lookup made on first use.
#include "ui/reading_lookup.h"

#include <utility>

namespace orvanta::ui {

InputMethodReadingLookup::InputMethodReadingLookup(InputMethodFactory makeInputMethod,
                                                   WindowHandleSource mainWindow,
                                                   reading::ReadingChoice choice)
    : makeInputMethod_(std::move(makeInputMethod)), mainWindow_(std::move(mainWindow)), choice_(choice) {}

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

AutomaticRun InputMethodReadingLookup::automaticRun(std::u16string_view text) {
  run_.reset();
  // The per-run source asks the input method, which is made here when it is not yet; the
  // contextual one analyses the text itself.
  engine::ReadingSource* perRun =
      choice_.source == reading::ReadingSourceKind::PerRun ? &kanjiToKana() : nullptr;
  run_ = std::make_unique<reading::AutomaticReadings>(text, choice_, perRun);
  return {run_->source(), run_->scanOptions()};
}

}  // namespace orvanta::ui
