// SKK's dictionary format: comment lines start with ';'; the entries with okurigana come first, then
// a line ";; okuri-nasi entries." and the entries without, one reading a line:
//   ひなんじょ /避難所/
//   いりぐち /入口/入り口;annotation/
// Only the second part is read: the first holds verb stems (さしこm /差込/).
#include "platform/ime/compound_dictionary.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "platform/locale/utf.h"

namespace orvanta::platform {
namespace {

constexpr const char* kDefaultPath = "/usr/share/skk/utf8/SKK-JISYO.L.utf8";
// Compounds longer than this are names of institutions and titles, never split words of a run.
constexpr std::size_t kLongestWord = 12;
// No reading of a word of twelve kanji is longer; a longer one is not a reading.
constexpr std::size_t kLongestReading = 64;
// Separates a word written with okurigana from its consonant in the key of its entry.
constexpr char16_t kOkuriganaMark = u'\u0001';

bool isKanji(char16_t unit) {
  return (unit >= u'\u4E00' && unit <= u'\u9FFF') || (unit >= u'\u3400' && unit <= u'\u4DBF') ||
         (unit >= u'\uF900' && unit <= u'\uFAFF') || unit == u'\u3005';
}

bool allKanji(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isKanji);
}

bool isHiraganaReading(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t unit) {
    return (unit >= u'\u3041' && unit <= u'\u3096') || unit == u'\u30FC';
  });
}

// The letter by which SKK writes okurigana that starts with `kana` (た ち つ っ て と: t), or 0.
char16_t consonantOf(char16_t kana) {
  constexpr std::pair<std::u16string_view, char16_t> rows[] = {
      {u"あぁ", u'a'},         {u"いぃ", u'i'},         {u"うぅ", u'u'},       {u"えぇ", u'e'},
      {u"おぉ", u'o'},         {u"かきくけこ", u'k'},   {u"がぎぐげご", u'g'}, {u"さしすせそ", u's'},
      {u"ざじずぜぞ", u'z'},   {u"たちつってと", u't'}, {u"だぢづでど", u'd'}, {u"なにぬねの", u'n'},
      {u"はひふへほ", u'h'},   {u"ばびぶべぼ", u'b'},   {u"ぱぴぷぺぽ", u'p'}, {u"まみむめも", u'm'},
      {u"やゃゆゅよょ", u'y'}, {u"らりるれろ", u'r'},   {u"わを", u'w'},       {u"ん", u'n'}};
  for (const auto& [row, letter] : rows) {
    if (row.find(kana) != std::u16string_view::npos) return letter;
  }
  return 0;
}

// A reading of SKK's entries with okurigana: hiragana and the okurigana's consonant (もうしたt).
bool isReadingWithOkurigana(std::u16string_view text) {
  return text.size() >= 2 && text.back() >= u'a' && text.back() <= u'z' &&
         isHiraganaReading(text.substr(0, text.size() - 1));
}

// Where a word of kanji and hiragana (立て, 渡し) ends its kanji: the hiragana after them, alone.
std::size_t kanjiPrefixLength(std::u16string_view surface) {
  std::size_t kanji = 0;
  while (kanji < surface.size() && isKanji(surface[kanji])) ++kanji;
  for (std::size_t i = kanji; i < surface.size(); ++i) {
    if (surface[i] < u'\u3041' || surface[i] > u'\u3096') return 0;
  }
  return kanji;
}

// A kana without its voicing mark (ガ カ, パ ハ): readings that differ in voicing alone (rendaku)
// are nearer than readings that differ in a kana.
char16_t unvoiced(char16_t unit) {
  if (unit >= u'\u30AB' && unit <= u'\u30C2')
    return (unit - u'\u30AB') % 2 == 1 ? static_cast<char16_t>(unit - 1) : unit;
  if (unit >= u'\u30C4' && unit <= u'\u30C9')
    return (unit - u'\u30C4') % 2 == 1 ? static_cast<char16_t>(unit - 1) : unit;
  if (unit >= u'\u30CF' && unit <= u'\u30DD') return static_cast<char16_t>(unit - (unit - u'\u30CF') % 3);
  return unit;
}

// The edit distance of two short readings, in half steps: a change of voicing costs one, any other
// change two.
std::size_t distance(std::u16string_view a, std::u16string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = 2 * j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = 2 * i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : unvoiced(a[i - 1]) == unvoiced(b[j - 1]) ? 1 : 2;
      row[j] = std::min({row[j] + 2, row[j - 1] + 2, diagonal + change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const CompoundDictionary& CompoundDictionary::shared() {
  static const CompoundDictionary dictionary = [] {
    CompoundDictionary loaded;
    const char* chosen = std::getenv("ORVANTA_COMPOUND_DICTIONARY");
    const std::string path = chosen ? chosen : kDefaultPath;
    if (!path.empty()) loaded.load(path);
    return loaded;
  }();
  return dictionary;
}

bool CompoundDictionary::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool withoutOkurigana = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == ';') {
      if (line.starts_with(";; okuri-nasi")) withoutOkurigana = true;
      continue;
    }
    const std::size_t space = line.find(" /");
    if (space == std::string::npos) continue;
    const Utf8DecodeResult decodedReading = utf8ToUtf16(std::string_view(line).substr(0, space));
    if (decodedReading.errorOffset) continue;
    const std::u16string& reading = decodedReading.text;
    if (reading.size() > kLongestReading ||
        (withoutOkurigana ? !isHiraganaReading(reading) : !isReadingWithOkurigana(reading))) {
      continue;
    }
    std::string_view candidates = std::string_view(line).substr(space + 2);
    while (!candidates.empty()) {
      const std::size_t slash = candidates.find('/');
      std::string_view candidate = candidates.substr(0, slash);
      candidates = slash == std::string_view::npos ? std::string_view() : candidates.substr(slash + 1);
      std::string_view annotation;
      if (const std::size_t semicolon = candidate.find(';'); semicolon != std::string_view::npos) {
        annotation = candidate.substr(semicolon + 1);
        candidate = candidate.substr(0, semicolon);
      }
      // "?" marks a doubtful entry, "※仮名遣い" a reading in a spelling that is not the right one.
      if (annotation.starts_with("?") || annotation.find("仮名遣い") != std::string_view::npos) continue;
      const Utf8DecodeResult decoded = utf8ToUtf16(candidate);
      if (decoded.errorOffset) continue;
      const std::u16string& word = decoded.text;
      if (word.size() < 2 || word.size() > kLongestWord || !allKanji(word)) continue;
      append(word, reading);
    }
  }
  sort();
  return true;
}

void CompoundDictionary::add(std::u16string_view word, std::u16string_view reading) {
  append(word, reading);
  sort();
}

void CompoundDictionary::append(std::u16string_view word, std::u16string_view reading) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_ += word;
  std::size_t readingLength = reading.size();
  if (!reading.empty() && reading.back() < 0x80) {
    // A word written with okurigana: its key is the word, a mark and the consonant.
    text_.push_back(kOkuriganaMark);
    text_.push_back(reading.back());
    --readingLength;
  }
  const auto wordLength = static_cast<std::uint16_t>(text_.size() - at);
  const auto readingAt = static_cast<std::uint32_t>(text_.size());
  for (char16_t unit : reading.substr(0, readingLength)) {
    text_.push_back(unit == u'\u30FC' ? unit : static_cast<char16_t>(unit + 0x60));
  }
  entries_.push_back({at, readingAt, wordLength, static_cast<std::uint16_t>(readingLength)});
}

std::u16string_view CompoundDictionary::wordOf(const Entry& entry) const {
  return std::u16string_view(text_).substr(entry.word, entry.wordLength);
}

void CompoundDictionary::sort() {
  // Stable, so that a word's readings keep the dictionary's order.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry& a, const Entry& b) { return wordOf(a) < wordOf(b); });
  byFirstUnit_.clear();
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const char16_t first = text_[entries_[i].word];
    auto [range, added] = byFirstUnit_.try_emplace(first, i, i + 1);
    if (!added) range->second.second = i + 1;
  }
}

std::vector<std::u16string_view> CompoundDictionary::readingsOf(std::u16string_view word) const {
  std::vector<std::u16string_view> readings;
  if (word.empty()) return readings;
  const auto range = byFirstUnit_.find(word.front());
  if (range == byFirstUnit_.end()) return readings;
  const auto first = entries_.begin() + range->second.first;
  const auto last = entries_.begin() + range->second.second;
  auto at = std::lower_bound(first, last, word,
                             [this](const Entry& entry, std::u16string_view w) { return wordOf(entry) < w; });
  for (; at != last && wordOf(*at) == word; ++at) {
    readings.push_back(std::u16string_view(text_).substr(at->reading, at->readingLength));
  }
  return readings;
}

std::vector<std::u16string_view> CompoundDictionary::readingsBeforeOkurigana(std::u16string_view word,
                                                                             char16_t kana) const {
  const char16_t consonant = consonantOf(kana);
  if (consonant == 0) return {};
  std::u16string key(word);
  key.push_back(kOkuriganaMark);
  key.push_back(consonant);
  return readingsOf(key);
}

namespace {

// Whether two readings differ only in the voicing of some kana (ツキ, ヅキ).
bool differsInVoicingOnly(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size() || a == b) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (unvoiced(a[i]) != unvoiced(b[i])) return false;
  }
  return true;
}

// Joins analysis[i..end] into one word read `reading` (katakana).
void join(std::vector<Morpheme>& analysis, std::size_t i, std::size_t end, std::u16string reading) {
  Morpheme joined;
  for (std::size_t k = i; k <= end; ++k) joined.surface += analysis[k].surface;
  joined.reading = std::move(reading);
  joined.wordClass = analysis[end].wordClass;
  analysis.erase(analysis.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                 analysis.begin() + static_cast<std::ptrdiff_t>(end) + 1);
  analysis[i] = std::move(joined);
}

// Of `readings`, the parts' own reading when it is one of them (nothing to change: empty), else
// the nearest to it.
std::u16string choose(const std::vector<std::u16string_view>& readings, std::u16string_view partsReading,
                      bool partsRead) {
  if (partsRead && std::find(readings.begin(), readings.end(), partsReading) != readings.end()) return {};
  std::u16string_view chosen = readings.front();
  std::size_t nearest = std::numeric_limits<std::size_t>::max();
  for (const std::u16string_view reading : readings) {
    const std::size_t d = distance(reading, partsReading);
    if (d < nearest) {
      nearest = d;
      chosen = reading;
    }
  }
  return std::u16string(chosen);
}

}  // namespace

void joinDictionaryCompounds(std::vector<Morpheme>& analysis, const CompoundDictionary& dictionary) {
  if (dictionary.size() == 0) return;
  std::u16string word;
  std::u16string partsReading;
  // The kanji words from i on, as far as a compound may reach: the last of them.
  const auto lastKanjiWord = [&analysis](std::size_t i) {
    std::size_t last = i;
    std::size_t length = analysis[i].surface.size();
    while (last + 1 < analysis.size() && !analysis[last + 1].userWord &&
           allKanji(analysis[last + 1].surface) &&
           length + analysis[last + 1].surface.size() <= kLongestWord) {
      ++last;
      length += analysis[last].surface.size();
    }
    return last;
  };
  // Words in kanji alone, longest first.
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    if (analysis[i].userWord || !allKanji(analysis[i].surface)) continue;
    const std::size_t last = lastKanjiWord(i);
    for (std::size_t end = last; end + 1 > i && (end > i || analysis[i].surface.size() >= 2); --end) {
      word.clear();
      partsReading.clear();
      bool partsRead = true;
      for (std::size_t k = i; k <= end; ++k) {
        word += analysis[k].surface;
        partsReading += analysis[k].reading;
        partsRead = partsRead && !analysis[k].reading.empty();
      }
      const std::vector<std::u16string_view> readings = dictionary.readingsOf(word);
      if (readings.empty()) continue;
      std::u16string chosen = choose(readings, partsReading, partsRead);
      // A compound that SKK writes without its okurigana (大詰 おおづめ, 夏休 なつやすみ) and the
      // text writes with it (大詰め): the reading would hold the okurigana twice.
      if (!chosen.empty() && end + 1 < analysis.size() && !analysis[end + 1].surface.empty() &&
          analysis[end + 1].surface.front() >= u'\u3041' && analysis[end + 1].surface.front() <= u'\u3096' &&
          chosen.back() == analysis[end + 1].surface.front() + 0x60) {
        chosen.clear();
      }
      if (chosen.empty()) {
        i = end;  // the parts read as the compound: nothing inside it changes either
      } else {
        join(analysis, i, end, std::move(chosen));
      }
      break;
    }
  }
  // Then words with okurigana whose kanji start in kanji words and end in the word after them
  // (申 + 立て: 申立 before て). Where the parts differ from the dictionary in voicing alone
  // (番号付き つき or づき), both are in use, and the parts stay.
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    if (analysis[i].userWord || !allKanji(analysis[i].surface)) continue;
    const std::size_t last = lastKanjiWord(i);
    if (last + 1 >= analysis.size() || analysis[last + 1].userWord) continue;
    const std::u16string_view next = analysis[last + 1].surface;
    const std::size_t kanji = kanjiPrefixLength(next);
    if (kanji == 0 || kanji == next.size()) continue;
    for (std::size_t start = i; start <= last; ++start) {
      word.clear();
      partsReading.clear();
      bool partsRead = true;
      for (std::size_t k = start; k <= last + 1; ++k) {
        word += k <= last ? std::u16string_view(analysis[k].surface) : next.substr(0, kanji);
        partsReading += analysis[k].reading;
        partsRead = partsRead && !analysis[k].reading.empty();
      }
      const auto stems = dictionary.readingsBeforeOkurigana(word, next[kanji]);
      if (stems.empty()) continue;
      std::u16string okurigana(next.substr(kanji));
      for (char16_t& unit : okurigana) unit = static_cast<char16_t>(unit + 0x60);
      std::vector<std::u16string> whole;
      for (const std::u16string_view stem : stems) whole.push_back(std::u16string(stem) + okurigana);
      const std::vector<std::u16string_view> wholeViews(whole.begin(), whole.end());
      std::u16string chosen = choose(wholeViews, partsReading, partsRead);
      if (!chosen.empty() && !(partsRead && differsInVoicingOnly(chosen, partsReading))) {
        join(analysis, start, last + 1, std::move(chosen));
      }
      break;
    }
    i = last + 1;
  }
}

}  // namespace orvanta::platform
