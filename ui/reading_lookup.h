// What the windows ask of the reading lookup: the candidate list for the manual window and the
// reading source for the automatic run.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/reading_source.h"
#include "engine/scanner.h"
#include "platform/ime/input_method_api.h"
#include "reading/automatic_readings.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::ui {

// What the scanner of an automatic run is given: the reading source and how it takes its runs.
struct AutomaticRun {
  engine::ReadingSource& source;
  engine::ScanOptions scan;
};

class ReadingLookup {
 public:
  virtual ~ReadingLookup() = default;
  virtual reading::ReadingCandidateList IME_getReadingList(std::u16string_view text) = 0;
  // KanjiToKana, ready for the scanner.
  virtual engine::ReadingSource& kanjiToKana() = 0;
  // The readings of an automatic run over `text`, valid until the next call: KanjiToKana over code
  // page 932's kanji runs, unless the lookup was set up to read otherwise.
  virtual AutomaticRun automaticRun(std::u16string_view text) {
    (void)text;
    return {kanjiToKana(), {}};
  }
};

// The lookup through the input method. The input method is made at the first command that needs
// it, so a reading engine that cannot load is reported in that command's message and the windows
// still open; a failed load is tried again at the next command.
class InputMethodReadingLookup final : public ReadingLookup {
 public:
  using InputMethodFactory = std::function<std::unique_ptr<platform::InputMethodApi>()>;
  using WindowHandleSource = std::function<platform::WindowHandle()>;

  // `choice` is how the automatic run reads (the user's settings): per run through the input
  // method, or by the sentence.
  InputMethodReadingLookup(InputMethodFactory makeInputMethod, WindowHandleSource mainWindow,
                           reading::ReadingChoice choice = {});
  ~InputMethodReadingLookup() override;

  reading::ReadingCandidateList IME_getReadingList(std::u16string_view text) override;
  engine::ReadingSource& kanjiToKana() override;
  AutomaticRun automaticRun(std::u16string_view text) override;

 private:
  reading::basImm32& ime();

  InputMethodFactory makeInputMethod_;
  WindowHandleSource mainWindow_;
  std::unique_ptr<platform::InputMethodApi> inputMethod_;
  std::unique_ptr<reading::basImm32> ime_;
  std::unique_ptr<reading::KanjiToKana> kanjiToKana_;
  reading::ReadingChoice choice_;
  std::unique_ptr<reading::AutomaticReadings> run_;  // the readings of the last automatic run
};

}  // namespace orvanta::ui
