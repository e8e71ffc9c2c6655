// Compound words with their readings, from a dictionary of an input method (SKK's large
// dictionary, as Debian installs it): where IPAdic lacks a compound and reads it by its parts
// (避難所 as 避難 + 所 ヒナンショ, 心房細動 as ... 細 ホソ + 動 ドウ), the compound's own reading.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {

class IndexCache;

class CompoundDictionary {
 public:
  // The dictionary of this process, loaded on first use: $ORVANTA_COMPOUND_DICTIONARY when set (an
  // empty value means none), else SKK's large dictionary where Debian's skkdic-extra installs it.
  // A file that is missing, not a regular file, or holds no entry gives an empty dictionary: the
  // readings are then IPAdic's alone. When the variable named it, why is said once on standard
  // error. Its index is kept in the user's cache folder (IndexCache), so that only the first
  // process of a user reads the 6 MB text.
  static const CompoundDictionary& shared();
  // The names of places of this process with the word that names their kind (八代市, 日向市,
  // 上野駅), and people's full names (茂木敏充), from SKK's dictionaries of places, stations and
  // full names (skkdic-extra, in EUC-JP):
  // $ORVANTA_PLACE_DICTIONARIES when set (paths separated by ':', empty for none), said like the
  // above. They are looked up only for words that the analysis split, never in place of one word
  // of it: 八代 alone is also a family name (やしろ), 八代市 is the city (やつしろし).
  static const CompoundDictionary& sharedPlaces();
  // The given names of people (康介, 翔平), from SKK's dictionary of personal names (skkdic-extra,
  // in EUC-JP): $ORVANTA_NAME_DICTIONARY when set (empty for none), said like the above. They are
  // looked up only after a family name (readGivenNamesAfterFamilyNames).
  static const CompoundDictionary& sharedGivenNames();

  // What a dictionary file holds: SKK's large dictionary in UTF-8 (every word of two kanji or
  // more), or one of its dictionaries of names in EUC-JP (the names of places and stations that
  // end in 市, 町, 村, 区, 郡 or 駅, and the full names of people of three kanji or more), or its
  // dictionary of personal names in EUC-JP (the given names of two or three kanji, those that it
  // marks as given names or as names of people and not as family names).
  enum class Kind : std::uint8_t { Words, Places, GivenNames };

  CompoundDictionary() = default;
  ~CompoundDictionary();
  CompoundDictionary(const CompoundDictionary&) = delete;
  CompoundDictionary& operator=(const CompoundDictionary&) = delete;

  // Reads a dictionary in SKK's format (UTF-8): the words of two kanji or more whose reading is
  // in hiragana, without okurigana (ひなんじょ /避難所/) and with it (もうしたt /申立/: 申立て).
  // A reading given twice for a word counts once. Returns false when the file cannot be read; a
  // file that cannot be read or holds no entry adds a line to `problems` ("PATH: it is a
  // directory, not a regular file"). Only a regular file is read; a FIFO does not block.
  bool load(const std::string& path, Kind kind = Kind::Words, std::vector<std::string>* problems = nullptr);
  // The same, through an index kept in the folder `cacheDir` (see IndexCache): mapped when it is
  // there, whole, and built from this file as it stands now, else built from the file and written
  // there for the next process. A cache that cannot be used is no error.
  bool loadWithCache(const std::string& path, const std::string& cacheDir, Kind kind = Kind::Words,
                     std::vector<std::string>* problems = nullptr);
  // The same for several files read as one dictionary, in their order; false when none is read.
  bool loadWithCache(const std::vector<std::string>& paths, const std::string& cacheDir, Kind kind,
                     std::vector<std::string>* problems = nullptr);
  // Adds one reading of a word as SKK writes it: hiragana, followed by the okurigana's consonant
  // in ASCII for a word written with okurigana. For tests and for building a dictionary by hand.
  void add(std::u16string_view word, std::u16string_view reading);

  // The readings of `word` (katakana), in the dictionary's order; empty when it is not there. A
  // part of a mapped index that fails its check gives no reading.
  std::vector<std::u16string_view> readingsOf(std::u16string_view word) const {
    return readingsOf(word, extendWordHash(kWordHashStart, word));
  }
  // The same for a word whose hash is known: one who tries ever longer words extends the hash of
  // the shorter one (extendWordHash) instead of hashing each anew.
  std::vector<std::u16string_view> readingsOf(std::u16string_view word, std::uint64_t hash) const;
  // Whether a word of this hash may be in the dictionary; when not, it surely is not (a filter of
  // the words' hashes, read without searching).
  bool mayHold(std::uint64_t hash) const;
  static constexpr std::uint64_t kWordHashStart = 14695981039346656037ull;
  static std::uint64_t extendWordHash(std::uint64_t hash, std::u16string_view more) {
    for (const char16_t unit : more) hash = (hash ^ unit) * 1099511628211ull;  // FNV-1a
    return hash;
  }
  // The readings (katakana) of `word` (kanji) before okurigana that starts with the hiragana
  // `kana`: of 申立 before て, モウシタ.
  std::vector<std::u16string_view> readingsBeforeOkurigana(std::u16string_view word, char16_t kana) const;
  // The number of distinct readings of words.
  std::size_t size() const { return slotCount_; }
  // The length of the longest word (its kanji, without okurigana): no longer text is a word of it.
  std::size_t longestWord() const { return longestWord_; }
  // Whether the entries are read from a mapped index rather than built in this process.
  bool mapped() const { return mapping_ != nullptr; }

  // A file the dictionary was read from, as its index records it.
  struct Source;

 private:
  struct Entry {
    std::uint32_t word;  // offset in the text
    std::uint32_t reading;
    std::uint16_t wordLength;
    std::uint16_t readingLength;
  };
  // The entries by a hash of their word, and in the dictionary's order among equal hashes.
  struct HashSlot {
    std::uint64_t hash;
    std::uint32_t entry;
    std::uint32_t unused;
  };
  // The number of entries read from `path` into this dictionary, or nothing (and why).
  std::optional<std::size_t> parse(const std::string& path, Kind kind, Source& source, std::string& why);
  void append(std::u16string_view word, std::u16string_view reading);
  std::u16string_view wordOf(const Entry& entry) const;
  void index();
  void buildFilter();
  bool mapIndex(const IndexCache& cache, const std::string& name, Kind kind, std::vector<Source>& sources);
  bool writeIndex(const IndexCache& cache, const std::string& name, Kind kind,
                  const std::vector<Source>& sources) const;
  static void removeStaleIndexes(const IndexCache& cache, const std::string& written);
  void unmap();
  // Whether the bytes [data, data + bytes) of a mapped index pass the check of their blocks
  // (always true of a dictionary built in this process).
  bool checked(const void* data, std::size_t bytes) const {
    return blockStates_ == nullptr || checkedInIndex(data, bytes);
  }
  bool checkedInIndex(const void* data, std::size_t bytes) const;

  // Built in this process...
  std::u16string ownText_;
  std::vector<Entry> ownEntries_;  // in the dictionary's order
  std::vector<HashSlot> ownSlots_;
  // ...or mapped from an index file; the look-ups read through these.
  const char16_t* text_ = nullptr;
  std::size_t textSize_ = 0;
  const Entry* entries_ = nullptr;
  std::size_t entryCount_ = 0;
  const HashSlot* slots_ = nullptr;
  std::size_t slotCount_ = 0;
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  // A bit for each value of a word hash's top bits that some entry has: most texts looked up are no
  // word of the dictionary, and one bit, nearly always in the cache, says so before the search.
  // Built here or mapped with the index.
  std::vector<std::uint64_t> ownFilter_;
  const std::uint64_t* filter_ = nullptr;
  // Where the slots of each value of the hash's top bits start (and, one further, end).
  std::vector<std::uint32_t> ownBuckets_;
  const std::uint32_t* buckets_ = nullptr;
  std::size_t longestWord_ = 0;
  // Of a mapped index: its body (text, entries, slots, filter), the checksum of each block of it,
  // and whether each block was found sound (1), damaged (2) or not yet checked (0).
  const unsigned char* body_ = nullptr;
  std::size_t bodyBytes_ = 0;
  const std::uint64_t* blockChecksums_ = nullptr;
  std::unique_ptr<std::atomic<std::uint8_t>[]> blockStates_;
  std::string indexPath_;  // removed when a block is found damaged
};

// Where consecutive words of `analysis`, all kanji and none the user's, form a compound of
// `dictionary` whose readings do not include the one their parts give, they become that one word
// with the compound's reading: its only one, or of several, the one nearest the parts' reading.
// The longest compound wins. The same holds for kanji words followed by one that ends in
// okurigana (申 + 立て as 申立て モウシタテ, 明 + 渡し as 明渡し アケワタシ). The names of `places`
// count as words of `dictionary` for words that the analysis split (八代 + 市).
void joinDictionaryCompounds(std::vector<Morpheme>& analysis, const CompoundDictionary& dictionary,
                             const CompoundDictionary* places = nullptr);

// A given name that IPAdic does not know is cut into pieces (北島 + 康 + 介さ + ん). After a family
// name, the kanji that follow it, three or two, are one given name where `names` gives them one
// reading only (康介 コウスケ), and the analysis did not make them one word of its own (鈴木 + 社長,
// 野田 + 佳彦 stay). A piece that the name ends inside keeps its kana (さ).
void readGivenNamesAfterFamilyNames(std::vector<Morpheme>& analysis, const CompoundDictionary& names);

}  // namespace orvanta::platform
