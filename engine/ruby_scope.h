// How far the ruby of an automatic run reaches: on every word (総ルビ), or only on the words that a
// reader of a school grade, or a reader of the jōyō kanji, cannot read (パラルビ), and with any of
// them only at a word's first occurrence. The unit is the word: a run of kanji is split into its
// words, each with its own reading, and a word gets ruby over all of it or not at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/ruby_text_writer.h"

namespace orvanta::engine {

// The level of a kanji, from what a reader is taught: 1 to 6 the grade of elementary school that
// teaches it, kJoyoLevel the rest of the jōyō kanji (taught in secondary school), kBeyondJoyoLevel
// a kanji outside the jōyō list.
inline constexpr int kJoyoLevel = 7;
inline constexpr int kBeyondJoyoLevel = 8;

struct RubyScope {
  // A word gets ruby when one of its kanji has a level above this: 0 every word (all), 1 to 6 the
  // words with a kanji not taught by the end of that grade (grade-N), kJoyoLevel the words with a
  // kanji outside the jōyō list (joyo).
  int aboveLevel = 0;
  // A word gets ruby at its first occurrence in the text only.
  bool firstOnly = false;

  // True when every kanji run gets its ruby as a whole, as the automatic run always did.
  bool everyRun() const { return aboveLevel == 0 && !firstOnly; }
  bool operator==(const RubyScope&) const = default;
};

// The scope named all, grade-1 … grade-6 or joyo (the level part of a scope); nothing for another
// name.
std::optional<int> scopeLevelNamed(std::string_view name);
// The name of a scope's level: all, grade-N or joyo.
std::string scopeLevelName(int aboveLevel);
// The names, as help texts list them.
inline constexpr std::string_view kScopeNames = "all, grade-1 … grade-6, joyo";

// The level of each kanji.
class KanjiLevels {
 public:
  virtual ~KanjiLevels() = default;
  // The level of the ideograph `kanji` (1 to kBeyondJoyoLevel).
  virtual int levelOf(char32_t kanji) const = 0;
};

// The highest level of the kanji in `base`, a kanji run: the marks that stand in runs (々 ヶ 〇 and
// the variation selectors) have none; 〆 and every ideograph have theirs. 0 when it holds none.
int highestLevel(std::u16string_view base, const KanjiLevels& levels);

// One word of a kanji run: its length in UTF-16 units and its reading.
struct RunWord {
  std::size_t length = 0;
  std::u16string reading;
};

// Splits a kanji run into its words.
class WordSplitter {
 public:
  virtual ~WordSplitter() = default;
  // The words of `run`, read as a whole as `reading`: their lengths add up to the run's and their
  // readings to `reading`. A run that cannot be split so is one word.
  virtual std::vector<RunWord> words(std::u16string_view run, std::u16string_view reading) = 0;
};

// Passes on to `out` the ruby within `scope`: each ruby group of the scan is split into its words
// by `splitter` (null: the run is one word); a word within the scope keeps its ruby and any other
// passes as plain text, its okurigana with it. `levels` may be null only for a scope of level 0.
class ScopedRubyWriter final : public RubyTextWriter {
 public:
  ScopedRubyWriter(RubyTextWriter& out, const RubyScope& scope, const KanjiLevels* levels,
                   WordSplitter* splitter);
  void plain(std::u16string_view text) override { out_.plain(text); }
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override;

 private:
  bool needsRuby(std::u16string_view base, std::u16string_view reading);

  RubyTextWriter& out_;
  RubyScope scope_;
  const KanjiLevels* levels_;
  WordSplitter* splitter_;
  std::unordered_set<std::u16string> seen_;  // the words given ruby, with their readings
};

}  // namespace orvanta::engine
