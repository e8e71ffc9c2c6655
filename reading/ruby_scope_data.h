// What a scope of the automatic run needs beyond the readings: the school grades of the kanji
// (KANJIDIC2, Debian's kanjidic-xml; EDRDG licence, CC BY-SA 4.0) and the words of each kanji run
// (the analyzer's words, which both reading sources stand on).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ruby_scope.h"
#include "platform/error.h"

namespace orvanta::reading {

// A scope that needs the school grades, which are not installed.
class SchoolGradesMissing : public orvanta::Error {
 public:
  explicit SchoolGradesMissing(int aboveLevel);
};

// The levels of the kanji from KANJIDIC2's grades, read on first use; throws SchoolGradesMissing
// (naming the scope `aboveLevel`) when KANJIDIC2 cannot be read.
const engine::KanjiLevels& schoolLevels(int aboveLevel);
// The same, or null when KANJIDIC2 cannot be read.
const engine::KanjiLevels* schoolLevelsIfInstalled();

// The words of a kanji run as the analyzer finds them in the run alone (国語辞典: 国語 and 辞典),
// the run's reading split over them: each word whose own reading stands at the start or the end of
// the run's reading takes it, and the words between, whose readings do not fit (a reading of the
// sentence that differs from the word's alone), share what is left as one word. A run that the
// analyzer cannot split (no dictionary, a word of unknown reading at every end) is one word.
class AnalyzerWords final : public engine::WordSplitter {
 public:
  std::vector<engine::RunWord> words(std::u16string_view run, std::u16string_view reading) override;

 private:
  std::vector<engine::RunWord> split(std::u16string_view run, std::u16string_view reading);

  // A text asks for the same runs again and again: each run with its reading is split once. The
  // memory stays bounded by starting afresh when the table is full.
  static constexpr std::size_t kMaxRuns = 1 << 16;
  std::unordered_map<std::u16string, std::vector<engine::RunWord>> splits_;
};

}  // namespace orvanta::reading
