// Reading word rules and applying them to an analysis.
#include "platform/ime/reading_rules.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/locale/utf.h"

namespace orvanta::platform {

// The text of reading_rules.txt, compiled in at build time.
extern const char kBuiltInReadingRules[];

namespace {

using std::u16string;
using std::u16string_view;

// A word's start that a rule names is at most this long, so that the rules of a word are found
// by looking up each of its starts up to this length.
constexpr std::size_t kLongestWordStart = 16;
// Neighbours farther than this are not words of the same phrase.
constexpr int kFarthestNeighbour = 9;

// The three BMP ideograph ranges tested here are the unified block, extension A and the
// compatibility block. Characters outside the BMP, sent as surrogate pairs, are never ideographs
// here, so <kanji-end> and <kanji-compound> do not match them.
bool isIdeograph(char16_t unit) {
  return (unit >= u'\u4E00' && unit <= u'\u9FFF') || (unit >= u'\u3400' && unit <= u'\u4DBF') ||
         (unit >= u'\uF900' && unit <= u'\uFAFF');
}
// One range from the first hiragana to U+30FA, so the sound marks, iteration marks and ゠ between
// the two scripts count as kana too, but ー (U+30FC) does not.
bool isKana(char16_t unit) { return unit >= u'\u3041' && unit <= u'\u30FA'; }
bool isHiragana(char16_t unit) { return unit >= u'\u3041' && unit <= u'\u3096'; }
// Ends at U+30FA, so ー is not katakana here; katakanaOf lets it through by name.
bool isKatakana(char16_t unit) { return unit >= u'\u30A1' && unit <= u'\u30FA'; }
bool isSpace(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\u3000'; }

std::string utf8Of(u16string_view text) { return utf16ToUtf8(text); }

// Every parse error goes through here; fromUtf8 catches it and throws again with the line number
// in front.
[[noreturn]] void fail(const std::string& problem) { throw ReadingRuleError(problem); }

// A reading as the analysis gives it (katakana); hiragana is taken as katakana.
u16string katakanaOf(u16string_view written, const char* field) {
  // "*" and "-" are handled before this call, so an empty reading here is always an error.
  if (written.empty()) fail(std::string("the ") + field + " is empty");
  u16string reading(written);
  for (char16_t& unit : reading) {
    if (isHiragana(unit)) {
      // Hiragana and katakana lie 0x60 apart, e.g. あ U+3042 becomes ア U+30A2, so rule readings
      // compare directly with the analysis's katakana readings.
      unit = static_cast<char16_t>(unit + 0x60);
    } else if (!isKatakana(unit) && unit != u'ー') {
      fail(std::string("the ") + field + " \"" + utf8Of(written) + "\" is not kana");
    }
  }
  return reading;
}

// Empty parts are kept: "a\t\tb" gives three parts and "" gives one empty part. Condition fields
// skip empty parts; an empty alternative is rejected later.
std::vector<u16string_view> split(u16string_view text, bool (*isSeparator)(char16_t)) {
  std::vector<u16string_view> parts;
  std::size_t start = 0;
  // Running to i == size pushes the last part, which has no separator after it.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// "+2", "-1", "0", "+2..4": the offsets of a condition's neighbours.
std::pair<int, int> offsetsOf(u16string_view position, u16string_view condition) {
  const auto bad = [&] {
    fail("the condition \"" + utf8Of(condition) +
         "\" does not start with a neighbour (-1, +1, +2..4 or 0 for the word itself)");
  };
  // Only the sign picks the direction; "0" alone means the word itself and takes no sign.
  int sign = 0;
  if (!position.empty() && (position[0] == u'+' || position[0] == u'-')) {
    sign = position[0] == u'+' ? 1 : -1;
    position.remove_prefix(1);
  }
  const auto number = [&](u16string_view digits) {
    // One digit per bound, so offsets stay within 0..9; "+10" is rejected.
    if (digits.empty() || digits.size() > 1 || digits[0] < u'0' || digits[0] > u'9') bad();
    return digits[0] - u'0';
  };
  const std::size_t dots = position.find(u"..");
  const int first = number(position.substr(0, dots));
  const int last = dots == u16string_view::npos ? first : number(position.substr(dots + 2));
  // Rejected: "+0" (sign with zero), "1" (no sign), "0..2" (range on the word itself), "+3..2"
  // (reversed). For "+2..4": sign 1, first 2, last 4.
  if ((sign == 0) != (first == 0) || (sign == 0 && dots != u16string_view::npos) || last < first ||
      last > kFarthestNeighbour) {
    bad();
  }
  // A backward range is flipped so that from <= to: "-1..3" gives (-3, -1).
  return sign < 0 ? std::pair{-last, -first} : std::pair{first, last};
}

}  // namespace

const ReadingRules& ReadingRules::builtIn() {
  // A function-local static, so the built-in text is parsed on the first call only and the same
  // object is returned afterwards.
  static const ReadingRules rules = fromUtf8(kBuiltInReadingRules);
  return rules;
}

bool ReadingRules::isRule(std::string_view line) {
  const std::size_t tab = line.find('\t');
  // Two tabs are needed, so "word\treading" (one tab) is not a rule, while "word\tbefore\tafter"
  // is.
  return tab != std::string_view::npos && line.find('\t', tab + 1) != std::string_view::npos;
}

ReadingRules ReadingRules::fromUtf8(std::string_view text) {
  ReadingRules rules;
  std::size_t lineNumber = 0;
  // lineNumber counts every line, blank and comment lines included, so error messages point at the
  // line in the file.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Lines ending in CR LF are read like lines ending in LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A comment must start with "#" in its first byte; a line that starts with a space and then
    // "#" is parsed as a rule.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const auto decoded = utf8ToUtf16(line);
    if (decoded.errorOffset) fail(where + "invalid UTF-8");
    // Errors from add carry no line number; it is added here, giving "line N: " and then add's
    // message.
    try {
      rules.add(decoded.text);
    } catch (const ReadingRuleError& error) {
      fail(where + error.what());
    }
  }
  return rules;
}

void ReadingRules::add(u16string_view line) {
  const std::vector<u16string_view> fields = split(line, [](char16_t unit) { return unit == u'\t'; });
  // Fields are word, reading before, reading after, then any number of fields of conditions, each
  // split further on spaces.
  if (fields.size() < 3) fail("expected word<TAB>reading before<TAB>reading after<TAB>conditions");
  Rule rule;
  u16string_view word = fields[0];
  // A trailing * makes the rule apply to every word that starts with this text; such rules are
  // filed under prefixes_, not words_.
  if (word.ends_with(u'*')) {
    rule.wordPrefix = true;
    word.remove_suffix(1);
  }
  if (word.empty()) fail("the word is empty");
  if (std::any_of(word.begin(), word.end(), [](char16_t unit) { return isSpace(unit) || unit == u'*'; }))
    fail("the word \"" + utf8Of(fields[0]) + "\" holds a space or a * before its end");
  // apply looks up each start of a word up to longestPrefix_ and has room for kLongestWordStart +
  // 1 lists. This limit keeps the number of lists it collects within that room.
  if (rule.wordPrefix && word.size() > kLongestWordStart) {
    fail("the start of a word \"" + utf8Of(fields[0]) + "\" is longer than " +
         std::to_string(kLongestWordStart) + " characters");
  }
  rule.word = word;

  const u16string_view before = fields[1], after = fields[2];
  // Before forms: "*" any reading, "-" an empty reading, "アヅ*" a reading that starts with アヅ,
  // anything else the exact reading.
  if (before == u"*") {
    rule.before = Before::Any;
  } else if (before == u"-") {
    rule.before = Before::None;
  } else if (before.ends_with(u'*')) {
    rule.before = Before::Prefix;
    rule.beforeReading = katakanaOf(before.substr(0, before.size() - 1), "reading before");
  } else {
    rule.before = Before::Exact;
    rule.beforeReading = katakanaOf(before, "reading before");
  }
  // A * after means that only the start named before is replaced. With before あづ* and after あず*,
  // the reading アヅマ becomes アズマ. That is why a start must be named before.
  if (after.ends_with(u'*')) {
    if (rule.before != Before::Prefix) {
      fail("the reading after \"" + utf8Of(after) +
           "\" ends in * (replaces a start) but the reading before names no start (such as あづ*)");
    }
    rule.afterPrefix = true;
    rule.after = katakanaOf(after.substr(0, after.size() - 1), "reading after");
  } else {
    rule.after = katakanaOf(after, "reading after");
  }

  for (std::size_t f = 3; f < fields.size(); ++f) {
    // Conditions within a field are split on space, tab or ideographic space; empty pieces from
    // repeated spaces are skipped.
    for (const u16string_view text : split(fields[f], isSpace)) {
      if (text.empty()) continue;
      Condition condition;
      const std::size_t equals = text.find(u'=');
      if (equals == u16string_view::npos) {
        fail("the condition \"" + utf8Of(text) + "\" has no = (such as +1=に|で)");
      }
      u16string_view position = text.substr(0, equals);
      // "!" before "=" inverts the condition: "+1!=に" holds when the next word is not に.
      if (position.ends_with(u'!')) {
        condition.negated = true;
        position.remove_suffix(1);
      }
      // "style=medical" tests a bit of the sentence's styles and looks at no neighbour, so it
      // skips the offsets and alternatives below.
      if (position == u"style") {
        const u16string_view style = text.substr(equals + 1);
        if (style == u"medical") {
          condition.style = kMedicalProse;
        } else if (style == u"classical") {
          condition.style = kClassicalStyle;
        } else {
          fail("the condition \"" + utf8Of(text) + "\" names no style (style=medical or style=classical)");
        }
        rule.conditions.push_back(std::move(condition));
        continue;
      }
      std::tie(condition.from, condition.to) = offsetsOf(position, text);
      // Alternatives are separated by "|"; the condition holds when any of them matches any
      // neighbour in its range.
      for (u16string_view written :
           split(text.substr(equals + 1), [](char16_t unit) { return unit == u'|'; })) {
        Alternative alternative;
        // Class names such as <verb-stem> end in '>', so an alternative starting with '<' is never
        // split at '>'; "+1=なる>ナル" is split into the word なる and the reading ナル.
        if (const std::size_t arrow = written.starts_with(u'<') ? u16string_view::npos : written.find(u'>');
            arrow != u16string_view::npos) {
          // applyRule writes the reading to analysis[i + from] once all conditions hold, so a
          // reading is allowed only for a single neighbour other than the word itself, named by
          // one word, in a condition that is not inverted.
          if (condition.negated || condition.from != condition.to || condition.from == 0 ||
              text.substr(equals + 1).find(u'|') != u16string_view::npos) {
            fail("the condition \"" + utf8Of(text) +
                 "\" gives a reading (>) but names more than one word of one neighbour");
          }
          condition.setsReading = true;
          condition.reading = katakanaOf(written.substr(arrow + 1), "reading of a neighbour");
          written = written.substr(0, arrow);
        }
        if (written.empty()) {
          fail("the condition \"" + utf8Of(text) + "\" names an empty word (write _ for no word)");
        }
        // "_" matches a position past either end of the analysis or a word with an empty surface.
        if (written == u"_") {
          alternative.match = Match::Nothing;
        } else if (written.front() == u'<' && written.back() == u'>') {
          constexpr std::pair<u16string_view, Match> classes[] = {
              {u"<verbal-noun>", Match::VerbalNoun},      {u"<noun-suffix>", Match::NounSuffix},
              {u"<verb-stem>", Match::VerbStem},          {u"<proper-noun>", Match::ProperNoun},
              {u"<kanji-end>", Match::KanjiEnd},          {u"<kana-end>", Match::KanaEnd},
              {u"<hiragana-end>", Match::HiraganaEnd},    {u"<katakana-start>", Match::KatakanaStart},
              {u"<kanji-compound>", Match::KanjiCompound}};
          const auto known = std::find_if(std::begin(classes), std::end(classes),
                                          [&](const auto& entry) { return entry.first == written; });
          if (known == std::end(classes)) fail("the class " + utf8Of(written) + " is unknown");
          alternative.match = known->second;
        } else if (written.size() > 1 && written.back() == u'*') {
          alternative.match = Match::Prefix;
          alternative.text = written.substr(0, written.size() - 1);
        } else if (written.size() > 1 && written.front() == u'*') {
          alternative.match = Match::Suffix;
          alternative.text = written.substr(1);
        } else {
          alternative.match = Match::Exact;
          alternative.text = written;
        }
        if (condition.setsReading && alternative.match != Match::Exact) {
          fail("the condition \"" + utf8Of(text) +
               "\" gives a reading (>) to a word that it does not name whole");
        }
        if (alternative.text.find(u'*') != u16string::npos) {
          fail("the condition \"" + utf8Of(text) + "\" holds a * inside a word");
        }
        condition.alternatives.push_back(std::move(alternative));
      }
      rule.conditions.push_back(std::move(condition));
    }
  }

  // Each rule's index is its place in rules_. Indices only grow, so the rule list of each entry
  // stays in ascending order, which the merge in apply relies on.
  const auto index = static_cast<std::uint32_t>(rules_.size());
  std::vector<Entry>& entries = rule.wordPrefix ? prefixes_ : words_;
  // Entries are kept sorted by word through insertion at the lower bound, so find can search them
  // by bisection. A word seen again adds its rule to the existing entry.
  auto at = std::lower_bound(entries.begin(), entries.end(), u16string_view(rule.word),
                             [](const Entry& entry, u16string_view w) { return entry.word < w; });
  if (at == entries.end() || at->word != rule.word) at = entries.insert(at, Entry{rule.word, {}});
  at->rules.push_back(index);
  if (rule.wordPrefix) longestPrefix_ = std::max(longestPrefix_, rule.word.size());
  const char16_t first = rule.word.front();
  // A 65536-bit set held in 1024 words: the unit's upper ten bits pick the word and its low six
  // bits the bit. U+4E00 sets bit 0 of word 312.
  firstUnits_[first >> 6] |= std::uint64_t{1} << (first & 63);
  rules_.push_back(std::move(rule));
}

const ReadingRules::Entry* ReadingRules::find(const std::vector<Entry>& entries, u16string_view word) {
  const auto at = std::lower_bound(entries.begin(), entries.end(), word,
                                   [](const Entry& entry, u16string_view w) { return entry.word < w; });
  return at != entries.end() && at->word == word ? &*at : nullptr;
}

bool ReadingRules::matches(const Alternative& alternative, const std::vector<Morpheme>& analysis,
                           std::ptrdiff_t at) {
  // at may lie before the first word or after the last when a condition reaches past the sentence.
  // Such a position has an empty surface and matches no class.
  const bool inside = at >= 0 && at < static_cast<std::ptrdiff_t>(analysis.size());
  const u16string_view surface = inside ? u16string_view(analysis[at].surface) : u16string_view();
  const WordClass wordClass = inside ? analysis[at].wordClass : WordClass::Other;
  switch (alternative.match) {
    case Match::Exact:
      return surface == alternative.text;
    case Match::Prefix:
      return surface.starts_with(alternative.text);
    case Match::Suffix:
      return surface.ends_with(alternative.text);
    case Match::Nothing:
      return surface.empty();
    case Match::VerbalNoun:
      // The class tests need the position inside the analysis; the kana and kanji tests already
      // fail on the empty surface of an outside position.
      return inside && wordClass == WordClass::VerbalNoun;
    case Match::NounSuffix:
      return inside && wordClass == WordClass::NounSuffix;
    case Match::VerbStem:
      return inside && wordClass == WordClass::VerbStem;
    case Match::ProperNoun:
      return inside && isProperNoun(wordClass);
    case Match::KanjiEnd:
      return !surface.empty() && isIdeograph(surface.back());
    case Match::KanaEnd:
      return !surface.empty() && isKana(surface.back());
    case Match::HiraganaEnd:
      return !surface.empty() && isHiragana(surface.back());
    case Match::KatakanaStart:
      return !surface.empty() && isKatakana(surface.front());
    case Match::KanjiCompound:
      // A single ideograph is not a compound: at least two units are needed, and all of them must
      // be ideographs.
      return surface.size() >= 2 && std::all_of(surface.begin(), surface.end(), isIdeograph);
  }
  return false;
}

bool ReadingRules::holds(const Condition& condition, const std::vector<Morpheme>& analysis,
                         std::ptrdiff_t i, std::uint8_t styles) {
  // With styles kMedicalProse and a condition style=medical this gives true; with style!=medical
  // it gives false.
  if (condition.style != 0) return ((styles & condition.style) != 0) != condition.negated;
  bool found = false;
  // Positions from i + from up to i + to are tried in turn, and the loop stops at the first one
  // where any alternative matches.
  for (std::ptrdiff_t at = i + condition.from; at <= i + condition.to && !found; ++at) {
    found = std::any_of(condition.alternatives.begin(), condition.alternatives.end(),
                        [&](const Alternative& alternative) { return matches(alternative, analysis, at); });
    // A search over several neighbours ends with the clause.
    if (condition.from != condition.to && at >= 0 && at < static_cast<std::ptrdiff_t>(analysis.size()) &&
        (analysis[at].surface == u"、" || analysis[at].surface == u"。")) {
      break;
    }
  }
  // Inversion applies to the whole range: "+1..3!=に" holds only when no word tested in the range
  // is に.
  return found != condition.negated;
}

void ReadingRules::applyRule(const Rule& rule, std::vector<Morpheme>& analysis, std::size_t i,
                              std::uint8_t styles) {
  Morpheme& word = analysis[i];
  // The reading tested here is the one left by the rules applied before this one, not the
  // analysis's first reading.
  switch (rule.before) {
    case Before::Any:
      break;
    case Before::None:
      if (!word.reading.empty()) return;
      break;
    case Before::Exact:
      if (word.reading != rule.beforeReading) return;
      break;
    case Before::Prefix:
      if (!word.reading.starts_with(rule.beforeReading)) return;
      break;
  }
  const auto at = static_cast<std::ptrdiff_t>(i);
  // Conditions are tested in order, and the first that fails leaves every reading unchanged.
  // Neighbour readings are written only after all of them hold.
  for (const Condition& condition : rule.conditions) {
    if (!holds(condition, analysis, at, styles)) return;
  }
  if (rule.afterPrefix) {
    // Only the start that before named is replaced; the rest of the reading stays.
    word.reading.replace(0, rule.beforeReading.size(), rule.after);
  } else {
    word.reading = rule.after;
  }
  for (const Condition& condition : rule.conditions) {
    // A condition that sets a reading has one exact, non-empty word. A non-empty word matches only
    // a position inside the analysis, so i + from is a valid index here.
    if (condition.setsReading) analysis[i + condition.from].reading = condition.reading;
  }
}

void ReadingRules::apply(std::vector<Morpheme>& analysis, std::size_t i, std::uint8_t styles) const {
  const u16string_view word = analysis[i].surface;
  // Most words are passed over here with one bit test, before any binary search.
  if (word.empty() || !((firstUnits_[word[0] >> 6] >> (word[0] & 63)) & 1)) return;
  // The rule lists of the word and of its starts, merged in the order the rules were added.
  struct List {
    const std::uint32_t* next;
    const std::uint32_t* end;
  };
  // One list for the whole word, plus one for each start of length 1 to longestPrefix_, which is
  // at most kLongestWordStart.
  std::array<List, kLongestWordStart + 1> lists;
  std::size_t count = 0;
  if (const Entry* entry = find(words_, word))
    lists[count++] = {entry->rules.data(), entry->rules.data() + entry->rules.size()};
  for (std::size_t length = 1; length <= std::min(word.size(), longestPrefix_); ++length) {
    if (const Entry* entry = find(prefixes_, word.substr(0, length))) {
      lists[count++] = {entry->rules.data(), entry->rules.data() + entry->rules.size()};
    }
  }
  // A merge of the sorted lists: each pass takes the list whose next index is smallest, so rules
  // for the whole word and for its starts run in the order they were added.
  while (true) {
    List* first = nullptr;
    for (std::size_t l = 0; l < count; ++l) {
      if (lists[l].next != lists[l].end && (first == nullptr || *lists[l].next < *first->next))
        first = &lists[l];
    }
    if (first == nullptr) return;
    // The post-increment moves the chosen list past the rule being applied; the loop ends when
    // every list is used up.
    applyRule(rules_[*first->next++], analysis, i, styles);
  }
}

}  // namespace orvanta::platform
