// Word rules: a word, the reading it has, the reading it gets, and the neighbours that decide
// (空 そら → から where に and なる follow). The program's own rules are a text file of the source
// tree (reading_rules.txt, which describes the form); a user dictionary may add rules of the same
// form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {

// A rule that cannot be read; what() says what is wrong with it (without a line number).
class ReadingRuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReadingRules {
 public:
  // The program's own rules, read once.
  static const ReadingRules& builtIn();

  // Reads every rule of `text` (UTF-8): lines of the rule form, blank lines and lines that start
  // with "#". Throws ReadingRuleError starting "line N: ".
  static ReadingRules fromUtf8(std::string_view text);

  // Whether a line of a user dictionary is a rule: it has three fields or more, separated by tabs
  // (a word is "word<TAB>reading").
  static bool isRule(std::string_view line);

  // Adds the rule of one line, after the rules added before it. Throws ReadingRuleError.
  void add(std::u16string_view line);

  // What the sentence of the words is written in, which a rule may ask for (style=medical):
  // medical prose, the classical language. A set of these bits.
  enum Style : std::uint8_t { kMedicalProse = 1, kClassicalStyle = 2 };

  // Applies the rules of analysis[i]'s word, in the order they were added, each to the reading the
  // ones before it left; a rule may also set the reading of a neighbour it names. `styles` are
  // those of the sentence of `analysis`.
  void apply(std::vector<Morpheme>& analysis, std::size_t i, std::uint8_t styles = 0) const;

  bool empty() const { return rules_.empty(); }

 private:
  enum class Match : std::uint8_t {
    Exact,
    Prefix,
    Suffix,
    Nothing,
    VerbalNoun,
    NounSuffix,
    VerbStem,
    ProperNoun,
    KanjiEnd,
    KanaEnd,
    HiraganaEnd,
    KatakanaStart,
    KanjiCompound,
  };
  struct Alternative {
    Match match = Match::Exact;
    std::u16string text;
  };
  struct Condition {
    int from = 0, to = 0;  // the neighbours looked at, as offsets from the word
    bool negated = false;
    std::vector<Alternative> alternatives;
    bool setsReading = false;  // the neighbour then reads `reading`
    std::uint8_t style = 0;    // not a neighbour: the sentence is in this style (Style)
    std::u16string reading;
  };
  enum class Before : std::uint8_t { Any, None, Exact, Prefix };
  struct Rule {
    std::u16string word;
    bool wordPrefix = false;
    Before before = Before::Any;
    std::u16string beforeReading;
    std::u16string after;
    bool afterPrefix = false;
    std::vector<Condition> conditions;
  };
  // The rules of each word (or word's start), by their place among rules_, sorted by the word.
  struct Entry {
    std::u16string word;
    std::vector<std::uint32_t> rules;
  };

  static bool matches(const Alternative& alternative, const std::vector<Morpheme>& analysis,
                      std::ptrdiff_t at);
  static bool holds(const Condition& condition, const std::vector<Morpheme>& analysis, std::ptrdiff_t i,
                    std::uint8_t styles);
  static void applyRule(const Rule& rule, std::vector<Morpheme>& analysis, std::size_t i, std::uint8_t styles);
  static const Entry* find(const std::vector<Entry>& entries, std::u16string_view word);

  std::vector<Rule> rules_;
  std::vector<Entry> words_;     // rules of a whole word
  std::vector<Entry> prefixes_;  // rules of words that start with the entry's word
  std::size_t longestPrefix_ = 0;
  // Which first units any rule's word starts with: most words of a text have no rule and are
  // passed after one look at this.
  std::vector<std::uint64_t> firstUnits_ = std::vector<std::uint64_t>(65536 / 64);
};

}  // namespace orvanta::platform
