// The reading source of one automatic run, as the user chose it: the whole text read by the
// sentence (contextual), or each kanji run looked up with its okurigana (per run, through the
// input method), with the kanji runs of code page 932 or the extended ones. The tool and
// orvanta-ruby build it the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/reading_source.h"
#include "engine/ruby_scope.h"
#include "engine/scanner.h"

namespace orvanta::reading {

enum class ReadingSourceKind {
  Contextual,  // each kanji run as it stands in its sentence
  PerRun,      // each kanji run with its okurigana, alone, from the input method
};

struct ReadingChoice {
  ReadingSourceKind source = ReadingSourceKind::PerRun;
  // Every CJK ideograph is kanji and 々 〆 〇 ヶ stand in the runs (engine::ScanOptions).
  bool extendedKanji = false;
  // Which words keep their ruby (every kanji run by default).
  engine::RubyScope scope;
};

// The input method's reading of a text depends on the text alone, and a long text asks for the
// same kanji runs again and again: each distinct text is looked up once. The memory stays bounded
// by starting afresh when the table is full.
class RememberedReadings final : public engine::ReadingSource {
 public:
  explicit RememberedReadings(engine::ReadingSource& lookup) : lookup_(lookup) {}
  std::u16string reading(std::u16string_view text) override;

  // The most texts kept at once.
  static constexpr std::size_t kMaxTexts = 1 << 16;

 private:
  engine::ReadingSource& lookup_;
  std::unordered_map<std::u16string, std::u16string> readings_;
};

class AutomaticReadings {
 public:
  // The readings of a scan of `text` with `choice`. A scope that needs the school grades of the
  // kanji throws SchoolGradesMissing when they are not installed. `perRun` is KanjiToKana over the
  // input method, asked by the per-run source only (it may be null for the contextual one). The
  // contextual source analyses the text here, once, and reads it where it stands: `text` must
  // outlive the scan.
  // With `morePerRun`, which makes other sources like `perRun` for threads of their own, the runs
  // of a long text are read ahead on several threads at once (PrefetchedReadings); the readings
  // are the same.
  AutomaticReadings(std::u16string_view text, const ReadingChoice& choice, engine::ReadingSource* perRun,
                    const std::function<std::unique_ptr<engine::ReadingSource>()>& morePerRun = {});
  ~AutomaticReadings();
  AutomaticReadings(const AutomaticReadings&) = delete;
  AutomaticReadings& operator=(const AutomaticReadings&) = delete;

  // The source to hand to the scanner, with the scanner's options.
  engine::ReadingSource& source() { return *chain_.back(); }
  engine::ScanOptions scanOptions() const { return scan_; }

 private:
  template <typename Source, typename... Args>
  void add(Args&&... args) {
    chain_.push_back(std::make_unique<Source>(std::forward<Args>(args)...));
  }

  // The per-run source over `perRun`, as the scanner asks it, before its readings are kept.
  engine::ReadingSource& perRunChain(engine::ReadingSource& perRun, bool extendedKanji,
                                     std::vector<std::unique_ptr<engine::ReadingSource>>& into);

  std::u16string readable_;  // the text as the contextual source reads it, with extended kanji
  std::vector<std::unique_ptr<engine::ReadingSource>> helpers_;  // the sources of the other threads
  std::vector<std::unique_ptr<engine::ReadingSource>> chain_;  // each asks the one before it
  engine::ScanOptions scan_;
  std::unique_ptr<engine::WordSplitter> words_;
};

}  // namespace orvanta::reading
