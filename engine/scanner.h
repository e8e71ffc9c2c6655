// The automatic ruby scanner: kanji runs become ruby groups with their readings, the hiragana
// after a run stay outside the ruby as its okurigana, every other character passes unchanged.
#pragma once

#include <string>
#include <string_view>

#include "engine/reading_source.h"
#include "engine/ruby_scope.h"
#include "engine/ruby_text_writer.h"
#include "engine/scan_progress.h"

namespace orvanta::engine {

struct ScanOptions {
  // Kanji beyond code page 932's kanji rows: every CJK ideograph is kanji, 〆 starts or continues a
  // run, 々 ヶ and the variation selectors continue one, and 〇 continues a number in kanji. Off,
  // the classes are code page 932's alone.
  bool extendedKanji = false;
  // Which words keep their ruby; the levels of the kanji and the splitter of runs into words that
  // a scope other than every run needs (ScopedRubyWriter). They outlive the scan.
  RubyScope scope;
  const KanjiLevels* levels = nullptr;
  WordSplitter* words = nullptr;
};

// Scans `text` and hands the result to `out` as it is found. Texts of any length are scanned whole.
void scanText(std::u16string_view text, ReadingSource& source, ScanProgress& progress, RubyTextWriter& out,
              const ScanOptions& options = {});

// Appends the tagged form of `text` to `myTag_Buff`, which the caller has started with
// startTagText.
void scanText(std::u16string_view text, ReadingSource& source, ScanProgress& progress,
              std::u16string& myTag_Buff, const ScanOptions& options = {});

// Appends the ruby group of the kanji run with the reading of the run and its okurigana, cut by
// the okurigana's count, then the okurigana; empties both runs.
void KH_GH_Flush(std::u16string& myK_Buff, std::u16string& myH_Buff, ReadingSource& source,
                 std::u16string& myTag_Buff);

// Appends the ruby group of the kanji run with its reading; empties the run.
void K_GH_Flush(std::u16string& myK_Buff, ReadingSource& source, std::u16string& myTag_Buff);

}  // namespace orvanta::engine
