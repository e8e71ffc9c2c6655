// The reading source of --contextual: the whole text is analysed once, and each kanji run gets the
// reading it has in its sentence (今日 as こんにち in 今日の社会, 鳥 as どり in 渡り鳥), while the
// scanner, its calls and its output stay exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reading_source.h"

namespace orvanta::platform {
class MecabAnalyzer;
struct Morpheme;
}

namespace orvanta::reading {

// One piece of a word's reading: the characters [start, start + length) of the word's surface read
// as `reading` (hiragana).
struct AlignedPiece {
  std::size_t start = 0;
  std::size_t length = 0;
  std::u16string reading;
};

// Splits the reading of a word over its surface kana by kana: 食べ物/たべもの gives 食:た, べ:べ,
// 物:もの; 関ヶ原/せきがはら gives 関:せき, ヶ:が, 原:はら; 人々/ひとびと gives 人:ひと, 々:びと.
// Each kanji run, each 々 and each character that is neither kana nor kanji is one piece; each
// kana is a piece of its own that must match the reading. Nothing when the reading does not fit
// the surface.
std::optional<std::vector<AlignedPiece>> alignReading(std::u16string_view surface,
                                                      std::u16string_view reading);

// Where the sentence that starts at `start` of `text` ends (one past its last unit): after a line
// end, or after a full stop (。．！？｡) with the stops and closing brackets and quotes right after
// it (「行く。」と, 何？！); a stop right before a letter or a digit (３．１４) ends none. The
// half-width ones (. ! ?) end a sentence only after a word and before a space or the end (Done.
// Next), not in a path, a number, '.' or !=. `text.size()` when none comes.
std::size_t sentenceEnd(std::u16string_view text, std::size_t start);

class ContextualReadingSource final : public engine::ReadingSource {
 public:
  // Analyses `wholeText` once; the requests that follow must come from scanning this text, with
  // the scanner's extended kanji classes when `extendedKanji` is set. The source reads the text
  // where it stands, which must outlive the source: a long document is not held twice.
  // A long text is analysed in parts on up to `threads` threads at once, each part from a line
  // end to a line end, where every sentence ends anyway: the readings are the same whatever the
  // number. 0 takes one thread per core for a text long enough to be worth it.
  explicit ContextualReadingSource(std::u16string_view wholeText, bool extendedKanji = false,
                                   unsigned threads = 0);

  // `text` is the next kanji run of the whole text, with its okurigana: the result is the reading
  // of the run in its sentence followed by the okurigana as written, so that the scanner's cut by
  // count leaves exactly the run's reading.
  std::u16string reading(std::u16string_view text) override;

 private:
  // The reading of the kanji run starting at `start`, or nothing when the analysis does not cover
  // it kana by kana.
  std::optional<std::u16string> runReading(std::size_t start, std::size_t length) const;

  // A piece of the analysis as kept for a long text: its reading lies in its part's readings.
  struct StoredPiece {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t readingAt;
    std::uint32_t readingLength;
  };
  // The pieces of the analysis of one part of the text that start on a kanji, by their position
  // in the text, and their readings one after the other.
  struct Part {
    std::size_t start = 0;
    std::vector<StoredPiece> pieces;
    std::u16string readings;
  };
  std::u16string readingOfRun(std::u16string_view text);
  // Analyses the text from `part.start` to `end` into `part`.
  void analysePart(platform::MecabAnalyzer& analyzer, std::size_t end, Part& part) const;
  // Keeps the pieces of `morpheme`, found at `found` in the text, that start on a kanji.
  void keepPieces(platform::MecabAnalyzer& analyzer, const platform::Morpheme& morpheme, std::size_t found,
                  Part& part) const;
  // True for a unit that the scanner puts in a kanji run.
  bool isRunUnit(char16_t unit) const;
  // The reading of the piece of the analysis that starts at `start` on a kanji, with its length
  // in the text; nothing when no piece starts there.
  std::optional<std::pair<std::size_t, std::u16string_view>> pieceAt(std::size_t start) const;

  std::u16string_view text_;
  // The parts of the analysis, in text order.
  std::vector<Part> parts_;
  std::size_t cursor_ = 0;
  bool extendedKanji_ = false;
};

}  // namespace orvanta::reading
