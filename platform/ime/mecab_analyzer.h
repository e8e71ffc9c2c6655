// Morphological analysis of Japanese text by MeCab with the IPAdic dictionary: the surfaces of a
// text's words and their readings. The reverse-conversion engine and the contextual reading source
// both stand on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::platform {

// The classes of words that the reading adjustments tell apart (from the dictionary's part of
// speech); every other word is Other.
enum class WordClass : std::uint8_t {
  Other,
  VerbalNoun,  // a noun that takes する (相続, 管理, 保証)
  NounSuffix,  // a suffix of nouns (人 of 管理人, 的, 化)
  VerbStem,    // a verb in its continuative form (飲み, 取り, 話し)
  ProperNoun,  // a name of a place or a person (千歳, 八代), never a number with its counter
  FamilyName,  // a person's family name (北島, 大谷): a proper noun too
  GivenName,   // a person's given name (翔, 康, 佳彦): a proper noun too
};

// Whether a word of this class is a name of a place or a person.
constexpr bool isProperNoun(WordClass wordClass) {
  return wordClass == WordClass::ProperNoun || wordClass == WordClass::FamilyName ||
         wordClass == WordClass::GivenName;
}

struct Morpheme {
  std::u16string surface;
  std::u16string reading;  // katakana, empty if unknown
  bool userWord = false;   // a word of the user's: its reading is the user's and is not adjusted
  WordClass wordClass = WordClass::Other;
  // A form that only the classical language has, as the dictionary conjugates it: 栄えし's し,
  // 果てつ's つ, 言ふ, 憂ふる, けり, べし, たし.
  bool classicalForm = false;
};

// A word the user knows better than the dictionary: its surface (kanji, with or without kana) and
// its reading (katakana).
struct UserWord {
  std::u16string surface;
  std::u16string reading;
};

class MecabAnalyzer {
 public:
  // The analyzer of this process: the dictionary loads on the first call and stays loaded.
  // Throws InputMethodError when no dictionary is found or it cannot load.
  static MecabAnalyzer& shared();

  // Loads the dictionary in `dictionaryDir` (a folder holding sys.dic and dicrc, UTF-8).
  explicit MecabAnalyzer(const std::string& dictionaryDir);
  ~MecabAnalyzer();
  MecabAnalyzer(const MecabAnalyzer&) = delete;
  MecabAnalyzer& operator=(const MecabAnalyzer&) = delete;

  // An analyzer for another thread: it shares this one's loaded dictionary and user words (not
  // loaded again) and has its own working storage, so that two threads analyse at once, each
  // with its own, and give the analyses this one gives. The user words set on this one later do
  // not reach it.
  std::unique_ptr<MecabAnalyzer> sibling();

  // The best analysis of `text`. Spaces between words are not morphemes. A text longer than a few
  // sentences is analysed a window at a time, in time and memory in proportion to its length.
  std::vector<Morpheme> parse(std::u16string_view text);
  // The same handed over a part at a time: the whole analysis of a text of ordinary length, the
  // words kept of each window of a longer one (readWindowByWindow), each part adjusted on its
  // own. `visit` may take the words away, and returns false to stop: who looks for one word
  // without a reading need not analyse the rest of a long text.
  using WindowVisitor = std::function<bool(std::vector<Morpheme>&)>;
  void visitWindows(std::u16string_view text, const WindowVisitor& visit);
  // Whether `text` is long enough to be analysed a window at a time.
  static bool readWindowByWindow(std::u16string_view text);
  // Up to `n` analyses of `text`, best first; of a text longer than a few sentences, only the best.
  // An analysis with the same words, readings and classes as one before it counts among the `n`
  // but is not given again.
  std::vector<std::vector<Morpheme>> parseNBest(std::u16string_view text, int n);
  // The same, handing each analysis to `visit` as it is found, in storage that the next analysis
  // reuses; `visit` returns false to stop. Nothing of the analyzer may be called from `visit`.
  // With `bestAloneFirst`, the best analysis is found by MeCab's search for it alone, which costs
  // less than the lattice of several, and that lattice is built only when `visit` asks for more.
  using AnalysisVisitor = std::function<bool(const std::vector<Morpheme>&)>;
  void visitNBest(std::u16string_view text, int n, const AnalysisVisitor& visit, bool bestAloneFirst = false);

  // The user's words, as a user dictionary of the analysis: each competes with the dictionary's
  // words as a name does, so that it wins where it stands as a word of its own (光は, 百目鬼さん) and
  // loses inside a longer word that the dictionary knows (日光, 一番). The words around it are
  // analysed in its light. Replaces the words set before; an empty list removes them. Throws
  // InputMethodError when the dictionary cannot be compiled (mecab-dict-index of mecab-utils) or
  // loaded, and the words set before then stay. Each word is at most kLongestUserWord units long.
  void setUserWords(std::vector<UserWord> words);

  static constexpr std::size_t kLongestUserWord = 50;

  // The folder of the loaded dictionary.
  const std::string& dictionaryDir() const;

  // The dictionary folder this process uses: $ORVANTA_MECAB_DICDIR when set, else the first
  // IPAdic (UTF-8) folder found where Debian installs it. Throws InputMethodError when none is.
  static std::string findDictionary();

 private:
  MecabAnalyzer() = default;
  bool analyseInWindows(std::u16string_view written, std::u16string_view modern, const WindowVisitor& visit);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform
