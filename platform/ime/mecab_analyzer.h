// Morphological analysis of Japanese text by MeCab with the IPAdic dictionary: the surfaces of a
// text's words and their readings. The reverse-conversion engine and the contextual reading source
// both stand on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::platform {

struct Morpheme {
  std::u16string surface;
  std::u16string reading;  // katakana, empty if unknown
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

  // The best analysis of `text`. Spaces between words are not morphemes. A text longer than a few
  // sentences is analysed a window at a time, in time and memory in proportion to its length.
  std::vector<Morpheme> parse(std::u16string_view text);
  // Up to `n` analyses of `text`, best first; of a text longer than a few sentences, only the best.
  std::vector<std::vector<Morpheme>> parseNBest(std::u16string_view text, int n);
  // The same, handing each analysis to `visit` as it is found, in storage that the next analysis
  // reuses; `visit` returns false to stop. Nothing of the analyzer may be called from `visit`.
  using AnalysisVisitor = std::function<bool(const std::vector<Morpheme>&)>;
  void visitNBest(std::u16string_view text, int n, const AnalysisVisitor& visit);

  // The folder of the loaded dictionary.
  const std::string& dictionaryDir() const;

  // The dictionary folder this process uses: $ORVANTA_MECAB_DICDIR when set, else the first
  // IPAdic (UTF-8) folder found where Debian installs it. Throws InputMethodError when none is.
  static std::string findDictionary();

 private:
  std::vector<Morpheme> parseInWindows(std::string_view text);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform
