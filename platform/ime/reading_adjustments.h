// Corrections applied to the readings of every analysis that MeCab gives, before anyone sees them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/reading_rules.h"

namespace orvanta::platform {

// Returns `analysis` with its readings corrected where the dictionary's reading is not the one that
// ruby needs.
// The word rules are the program's own (reading_rules.txt) and then the user's.
std::vector<Morpheme> adjustReadings(std::vector<Morpheme> analysis);

// Reads a given name that the analysis cut into two names of one kanji (聡 + 太) as one (そうた),
// after a family name. Applied before the dictionaries' compounds are joined: one of them could
// otherwise take the name's last kanji into a word (平 + 氏 as 平氏, the Taira).
void readGivenNames(std::vector<Morpheme>& analysis);

// The user's word rules (of the user dictionary), tried after the program's own on every analysis
// from now on, in this process; replaces those set before, and an empty set removes them.
void setUserReadingRules(ReadingRules rules);

// The candidates of one lookup: the distinct readings of its analyses, ranked. The scanner asks
// for a kanji run with the hiragana after it and cuts that many kana off the end of the reading,
// so a reading that does not end in those hiragana as written puts wrong ruby on the run: such
// readings come last. A text without trailing hiragana stands between two non-kanji; there a
// reading of the whole text as one word comes before readings that split it. Otherwise MeCab's
// order holds. Storage is reused from lookup to lookup.
// The reading (katakana) that running text mostly gives the lookup `text` (a kanji run of one or
// two kanji with its okurigana, as the scanner asks) where MeCab alone ranks another reading first:
// 年 ネン, 月 ガツ. Empty for any other text. Learned by orvanta-learn-readings from technical
// manual pages, so it leans to their usage (dates with digits, counters, technical words).
std::u16string_view learnedReadingFor(std::u16string_view text);

class ReadingRanker {
 public:
  // Starts the candidates of `text`; `preferred` (katakana, may be empty) goes first if added.
  void start(std::u16string_view text, std::u16string_view preferred = {});
  // Adds the reading (katakana) of the next analysis, which has `words` morphemes; a reading
  // given before is not added again. Returns the number of distinct readings so far.
  std::size_t add(std::u16string_view reading, std::size_t words);
  // Adds a reading that no analysis gave (a dictionary's other reading of the text): it goes after
  // every reading of the analyses and is never the preferred one.
  std::size_t addOther(std::u16string_view reading);
  // The readings, best first.
  const std::vector<std::u16string>& ranked();
  // Whether the first reading added ranks first whatever is added after it: it fits the
  // okurigana, is the preferred one (when there is one) and reads a lone run as one word (when
  // the run is alone). Nothing added later then comes before it.
  bool firstIsSettled() const;

 private:
  struct Candidate {
    std::u16string reading;
    bool fitsOkurigana = false;
    bool oneWord = false;
    bool preferred = false;
    bool other = false;  // not from an analysis
  };
  std::u16string okurigana_;  // in katakana
  std::u16string preferred_;
  bool alone_ = false;
  std::vector<Candidate> candidates_;
  std::size_t count_ = 0;
  std::vector<std::u16string> ranked_;
};

}  // namespace orvanta::platform
