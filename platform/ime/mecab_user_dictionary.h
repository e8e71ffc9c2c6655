// The user's words as a MeCab user dictionary: compiled by MeCab's own mecab-dict-index (Debian's
// mecab-utils) into a private folder of this process, so that the words enter the analysis as
// words that compete with the system dictionary's rather than being forced where they occur.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvanta::platform {

class PrivateFolder;

// One entry of a dictionary in MeCab's source form: the word, its context ids, its cost and its
// feature fields (CSV, the dictionary's own layout).
struct DictionaryEntry {
  std::string surface;  // UTF-8
  int leftId = 0;
  int rightId = 0;
  int cost = 0;
  std::string feature;  // UTF-8
};

// A compiled user dictionary in a folder of its own, made private to this user (PrivateFolder); the
// folder and its files are removed when this object goes, or when a signal ends the process. MeCab maps the file when a model loads
// it, and on Linux the mapping outlives the name, so the object may go once the model is loaded.
class CompiledUserDictionary {
 public:
  // Compiles `entries` against the system dictionary in `systemDictionaryDir`. Throws
  // InputMethodError when mecab-dict-index is missing or fails.
  CompiledUserDictionary(const std::string& systemDictionaryDir, const std::vector<DictionaryEntry>& entries);
  ~CompiledUserDictionary();
  CompiledUserDictionary(const CompiledUserDictionary&) = delete;
  CompiledUserDictionary& operator=(const CompiledUserDictionary&) = delete;

  // The compiled dictionary, for MeCab's -u.
  const std::string& file() const { return file_; }

 private:
  std::unique_ptr<PrivateFolder> folder_;
  std::string file_;
};

// The field of a CSV line as MeCab reads it: in double quotes, with inner quotes doubled, when it
// holds a comma or a quote.
std::string csvField(const std::string& text);

// mecab-dict-index where Debian's mecab-utils installs it, or $ORVANTA_MECAB_DICT_INDEX when that is
// set; empty when it is not there.
std::string findDictionaryCompiler();

}  // namespace orvanta::platform
