// Compound words with their readings, from a dictionary of an input method (SKK's large
// dictionary, as Debian installs it): where IPAdic lacks a compound and reads it by its parts
// (避難所 as 避難 + 所 ヒナンショ, 心房細動 as ... 細 ホソ + 動 ドウ), the compound's own reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {

class CompoundDictionary {
 public:
  // The dictionary of this process, loaded on first use: $ORVANTA_COMPOUND_DICTIONARY when set (an
  // empty value means none), else SKK's large dictionary where Debian's skkdic-extra installs it.
  // A missing or unreadable file gives an empty dictionary: the readings are then IPAdic's alone.
  static const CompoundDictionary& shared();

  CompoundDictionary() = default;
  // Reads a dictionary in SKK's format (UTF-8): the words of two kanji or more whose reading is
  // in hiragana, without okurigana (ひなんじょ /避難所/) and with it (もうしたt /申立/: 申立て).
  // Returns false when the file cannot be read.
  bool load(const std::string& path);
  // Adds one reading of a word as SKK writes it: hiragana, followed by the okurigana's consonant
  // in ASCII for a word written with okurigana. For tests and for building a dictionary by hand.
  void add(std::u16string_view word, std::u16string_view reading);

  // The readings of `word` (katakana), in the dictionary's order; empty when it is not there.
  std::vector<std::u16string_view> readingsOf(std::u16string_view word) const;
  // The readings (katakana) of `word` (kanji) before okurigana that starts with the hiragana
  // `kana`: of 申立 before て, モウシタ.
  std::vector<std::u16string_view> readingsBeforeOkurigana(std::u16string_view word, char16_t kana) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint32_t word;  // offset in text_
    std::uint32_t reading;
    std::uint16_t wordLength;
    std::uint16_t readingLength;
  };
  void append(std::u16string_view word, std::u16string_view reading);
  std::u16string_view wordOf(const Entry& entry) const;
  void sort();

  std::u16string text_;
  std::vector<Entry> entries_;  // sorted by word once loaded
  // Where the words that start with a character stand in entries_: most texts' characters start
  // no word of the dictionary, and a look-up for them ends here.
  std::unordered_map<char16_t, std::pair<std::uint32_t, std::uint32_t>> byFirstUnit_;
  bool sorted_ = true;
};

// Where consecutive words of `analysis`, all kanji and none the user's, form a compound of
// `dictionary` whose readings do not include the one their parts give, they become that one word
// with the compound's reading: its only one, or of several, the one nearest the parts' reading.
// The longest compound wins. The same holds for kanji words followed by one that ends in
// okurigana (申 + 立て as 申立て モウシタテ, 明 + 渡し as 明渡し アケワタシ).
void joinDictionaryCompounds(std::vector<Morpheme>& analysis, const CompoundDictionary& dictionary);

}  // namespace orvanta::platform
