// SKK's dictionary format: comment lines start with ';'; the entries with okurigana come first, then
// a line ";; okuri-nasi entries." and the entries without, one reading a line:
//   ひなんじょ /避難所/
//   いりぐち /入口/入り口;annotation/
// Both are read: the first part gives the words whose kanji end before their okurigana (申立 before
// the て of 申立て: もうしたt), with the okurigana's consonant after the reading.
#include "platform/ime/compound_dictionary.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <type_traits>

#include "platform/locale/cp932.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {
namespace {

constexpr const char* kDefaultPath = "/usr/share/skk/utf8/SKK-JISYO.L.utf8";
constexpr const char* kDefaultPlacePaths = "/usr/share/skk/SKK-JISYO.geo:/usr/share/skk/SKK-JISYO.station";
// The words that name the kind of a place, which a name of the places' dictionaries must end in.
constexpr std::u16string_view kPlaceKinds = u"市町村区郡駅";
// Compounds longer than this are names of institutions and titles, never split words of a run.
constexpr std::size_t kLongestWord = 12;
// No reading of a word of twelve kanji is longer; a longer one is not a reading.
constexpr std::size_t kLongestReading = 64;
// The filter of a dictionary's word hashes holds 2^kFilterBits bits (256 KB): about one in ten is
// set by SKK's large dictionary.
constexpr unsigned kFilterBits = 21;
constexpr std::size_t kFilterWords = (std::size_t{1} << kFilterBits) / 64;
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

// FNV-1a over the units of a text: a word's UTF-16 units, an index's key in bytes.
template <typename Text>
std::uint64_t hashOf(const Text& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const auto unit : text) {
    hash = (hash ^ static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit))) *
           1099511628211ull;
  }
  return hash;
}

// UTF-8 into `out`, strictly; false on a malformed sequence.
bool decodeUtf8(std::string_view bytes, std::u16string& out) {
  Utf8DecodeResult decoded = utf8ToUtf16(bytes);
  if (decoded.errorOffset) return false;
  out = std::move(decoded.text);
  return true;
}

// EUC-JP (JIS X 0208 in two bytes of 0xA1-0xFE, ASCII in one) into `out`, through code page 932,
// which holds JIS X 0208; false on anything else (half-width kana, the supplementary planes).
bool decodeEucJp(std::string_view bytes, std::u16string& out) {
  std::string shiftJis;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    if (first < 0x80) {
      shiftJis.push_back(static_cast<char>(first));
      continue;
    }
    if (first < 0xA1 || first > 0xFE || i + 1 >= bytes.size()) return false;
    const auto second = static_cast<unsigned char>(bytes[++i]);
    if (second < 0xA1 || second > 0xFE) return false;
    const unsigned row = first - 0xA0;  // 1-94
    const unsigned cell = second - 0xA0;
    const unsigned lead = (row - 1) / 2 + (row <= 62 ? 0x81 : 0xC1);
    const unsigned trail = row % 2 == 1 ? cell + (cell <= 63 ? 0x3F : 0x40) : cell + 0x9E;
    shiftJis.push_back(static_cast<char>(lead));
    shiftJis.push_back(static_cast<char>(trail));
  }
  Cp932DecodeResult decoded = fromCp932Strict(shiftJis);
  if (decoded.errorOffset) return false;
  out = std::move(decoded.text);
  return true;
}

// A name of the places' dictionaries that is kept: it ends in the word for its kind (市, 駅), and
// it is not a prefecture and a city at once (愛知県豊田市), which the dictionary also gives in old
// readings (とよだし beside とよたし) that would bless the analysis's reading of the city alone.
bool isPlaceName(std::u16string_view word) {
  if (kPlaceKinds.find(word.back()) == std::u16string_view::npos) return false;
  if (word.substr(0, word.size() - 1).find(u'県') != std::u16string_view::npos) return false;
  for (const std::u16string_view prefecture : {u"東京都", u"大阪府", u"京都府", u"北海道"}) {
    if (word.size() > prefecture.size() + 1 && word.starts_with(prefecture)) return false;
  }
  return true;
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

// The folder of this user's cache of indexes, or empty.
std::string cacheFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    return std::string(cache) + "/orvanta";
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::string(home) + "/.cache/orvanta";
  return {};
}

const CompoundDictionary& CompoundDictionary::shared() {
  // Built once and kept for the life of the process (its views may point into a mapping).
  static const CompoundDictionary* const dictionary = [] {
    auto* loaded = new CompoundDictionary();
    const char* chosen = std::getenv("ORVANTA_COMPOUND_DICTIONARY");
    const std::string path = chosen ? chosen : kDefaultPath;
    if (!path.empty()) loaded->loadWithCache(std::vector<std::string>{path}, cacheFolder(), Kind::Words);
    return loaded;
  }();
  return *dictionary;
}

const CompoundDictionary& CompoundDictionary::sharedPlaces() {
  static const CompoundDictionary* const dictionary = [] {
    auto* loaded = new CompoundDictionary();
    const char* chosen = std::getenv("ORVANTA_PLACE_DICTIONARIES");
    const std::string list = chosen ? chosen : kDefaultPlacePaths;
    std::vector<std::string> paths;
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t colon = std::min(list.find(':', at), list.size());
      if (colon > at) paths.push_back(list.substr(at, colon - at));
      at = colon + 1;
    }
    if (!paths.empty()) loaded->loadWithCache(paths, cacheFolder(), Kind::Places);
    return loaded;
  }();
  return *dictionary;
}

CompoundDictionary::~CompoundDictionary() { unmap(); }

void CompoundDictionary::unmap() {
  if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
  mappingSize_ = 0;
}

bool CompoundDictionary::load(const std::string& path, Kind kind) {
  if (!parse(path, kind)) return false;
  index();
  return true;
}

bool CompoundDictionary::parse(const std::string& path, Kind kind) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  std::string file(static_cast<std::size_t>(size), '\0');
  if (!in.read(file.data(), size)) return false;
  ownText_.reserve(ownText_.size() + file.size() / 4);
  ownEntries_.reserve(ownEntries_.size() + file.size() / 40);
  const auto decode = [kind](std::string_view bytes, std::u16string& out) {
    return kind == Kind::Words ? decodeUtf8(bytes, out) : decodeEucJp(bytes, out);
  };
  std::u16string reading;
  std::u16string word;
  bool withoutOkurigana = false;
  for (std::size_t at = 0; at < file.size();) {
    std::size_t lineEnd = file.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = file.size();
    std::string_view line(file.data() + at, lineEnd - at);
    at = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == ';') {
      if (line.starts_with(";; okuri-nasi")) withoutOkurigana = true;
      continue;
    }
    const std::size_t space = line.find(" /");
    if (space == std::string_view::npos || !decode(line.substr(0, space), reading)) continue;
    if (reading.size() > kLongestReading ||
        (withoutOkurigana ? !isHiraganaReading(reading) : !isReadingWithOkurigana(reading))) {
      continue;
    }
    std::string_view candidates = line.substr(space + 2);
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
      // Two kanji take four bytes at least (six in UTF-8), twelve at most 48.
      if (candidate.size() < 4 || candidate.size() > 4 * kLongestWord || !decode(candidate, word)) continue;
      if (word.size() < 2 || word.size() > kLongestWord || !allKanji(word)) continue;
      if (kind == Kind::Places && !isPlaceName(word)) continue;
      append(word, reading);
    }
  }
  return true;
}

void CompoundDictionary::add(std::u16string_view word, std::u16string_view reading) {
  append(word, reading);
  index();
}

void CompoundDictionary::append(std::u16string_view word, std::u16string_view reading) {
  if (mapping_ != nullptr) {
    // Entries added to a mapped index: copy it out first.
    ownText_.assign(text_, textSize_);
    ownEntries_.assign(entries_, entries_ + entryCount_);
    unmap();
  }
  const auto at = static_cast<std::uint32_t>(ownText_.size());
  ownText_ += word;
  std::size_t readingLength = reading.size();
  if (!reading.empty() && reading.back() < 0x80) {
    // A word written with okurigana: its key is the word, a mark and the consonant.
    ownText_.push_back(kOkuriganaMark);
    ownText_.push_back(reading.back());
    --readingLength;
  }
  longestWord_ = std::max(longestWord_, word.size());
  const auto wordLength = static_cast<std::uint16_t>(ownText_.size() - at);
  const auto readingAt = static_cast<std::uint32_t>(ownText_.size());
  for (char16_t unit : reading.substr(0, readingLength)) {
    ownText_.push_back(unit == u'\u30FC' ? unit : static_cast<char16_t>(unit + 0x60));
  }
  ownEntries_.push_back({at, readingAt, wordLength, static_cast<std::uint16_t>(readingLength)});
}

std::u16string_view CompoundDictionary::wordOf(const Entry& entry) const {
  return std::u16string_view(text_ + entry.word, entry.wordLength);
}

void CompoundDictionary::index() {
  text_ = ownText_.data();
  textSize_ = ownText_.size();
  entries_ = ownEntries_.data();
  entryCount_ = ownEntries_.size();
  ownSlots_.clear();
  ownSlots_.reserve(ownEntries_.size());
  for (std::uint32_t i = 0; i < ownEntries_.size(); ++i)
    ownSlots_.push_back({hashOf(wordOf(ownEntries_[i])), i, 0});
  std::sort(ownSlots_.begin(), ownSlots_.end(), [](const HashSlot& a, const HashSlot& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry;
  });
  slots_ = ownSlots_.data();
  slotCount_ = ownSlots_.size();
  buildFilter();
}

void CompoundDictionary::buildFilter() {
  ownFilter_.assign(kFilterWords, 0);
  for (std::size_t i = 0; i < slotCount_; ++i) {
    const std::uint64_t bit = slots_[i].hash >> (64 - kFilterBits);
    ownFilter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  filter_ = ownFilter_.data();
}

std::vector<std::u16string_view> CompoundDictionary::readingsOf(std::u16string_view word) const {
  std::vector<std::u16string_view> readings;
  const std::uint64_t hash = hashOf(word);
  if (filter_ == nullptr) return readings;
  const std::uint64_t bit = hash >> (64 - kFilterBits);
  if ((filter_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return readings;
  const HashSlot* const end = slots_ + slotCount_;
  for (const HashSlot *at = std::lower_bound(
           slots_, end, hash, [](const HashSlot&slot, std::uint64_t h) { return slot.hash < h; });
       at != end && at->hash == hash; ++at) {
    // An index mapped from the cache is checked here, entry by entry as it is used, rather than
    // read whole when mapped: an entry out of bounds is no entry.
    if (at->entry >= entryCount_) continue;
    const Entry& entry = entries_[at->entry];
    if (std::size_t{entry.word} + entry.wordLength > textSize_ ||
        std::size_t{entry.reading} + entry.readingLength > textSize_) {
      continue;
    }
    if (wordOf(entry) == word) readings.emplace_back(text_ + entry.reading, entry.readingLength);
  }
  return readings;
}

// The index file: a header, the text (UTF-16), the entries, the hash slots and the filter, each part
// starting on a multiple of eight bytes; written and read by the same build, on the same machine.
// Mapping it reads only the header: the pages of the rest come in as look-ups touch them.
namespace {

constexpr char kIndexMagic[8] = {'O', 'R', 'V', 'S', 'K', 'K', '0', '3'};
// Names the index together with its sources: raise it whenever what is read from them changes, so
// that no process maps an index built by other rules.
constexpr int kIndexVersion = 4;

struct IndexHeader {
  char magic[8];
  std::uint64_t textUnits;
  std::uint64_t entryCount;
  std::uint64_t slotCount;
  std::uint64_t longestWord;
};

constexpr std::size_t roundUp8(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

}  // namespace

bool CompoundDictionary::loadWithCache(const std::string& path, const std::string& cacheDir, Kind kind) {
  return loadWithCache(std::vector<std::string>{path}, cacheDir, kind);
}

bool CompoundDictionary::loadWithCache(const std::vector<std::string>& paths, const std::string& cacheDir,
                                       Kind kind) {
  // The sources as they stand name their index: other files, or these changed, have another.
  std::string key = std::to_string(kIndexVersion) + '\n' + std::to_string(static_cast<int>(kind)) + '\n' +
                    std::to_string(sizeof(Entry)) + std::to_string(sizeof(HashSlot));
  bool any = false;
  for (const std::string& path : paths) {
    struct stat source {};
    if (::stat(path.c_str(), &source) != 0) continue;
    any = true;
    key += '\n' + path + '\n' + std::to_string(source.st_size) + '\n' +
           std::to_string(source.st_mtim.tv_sec) + '.' + std::to_string(source.st_mtim.tv_nsec);
  }
  if (!any) return false;
  const std::uint64_t hash = hashOf(key);
  const char* const kindName = kind == Kind::Words ? "words" : "places";
  char name[64];
  std::snprintf(name, sizeof name, "compounds-%s-%016llx.index", kindName,
                static_cast<unsigned long long>(hash));
  const std::string file = cacheDir.empty() ? std::string() : cacheDir + "/" + name;
  if (!file.empty() && mapIndex(file)) return true;
  bool read = false;
  for (const std::string& path : paths) read = parse(path, kind) || read;
  if (!read) return false;
  index();
  if (!file.empty() && writeIndex(file)) {
    // The indexes of this kind made before, of files since changed or by another build, are not
    // mapped again.
    const std::string prefix = std::string("compounds-") + kindName + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cacheDir, error)) {
      const std::string other = entry.path().filename().string();
      if (other != name && other.starts_with(prefix) && other.ends_with(".index")) {
        std::filesystem::remove(entry.path(), error);
      }
    }
  }
  return true;
}

bool CompoundDictionary::mapIndex(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(IndexHeader))) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* const map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  // A file that is not whole or not ours (cut short, or written by another build) is not used.
  const auto* bytes = static_cast<const unsigned char*>(map);
  IndexHeader header;
  std::memcpy(&header, bytes, sizeof header);
  const std::size_t textBytes = roundUp8(header.textUnits * sizeof(char16_t));
  const std::size_t entryBytes = roundUp8(header.entryCount * sizeof(Entry));
  const bool shaped = std::memcmp(header.magic, kIndexMagic, sizeof kIndexMagic) == 0 &&
                      header.textUnits < (1ull << 32) && header.entryCount < (1ull << 32) &&
                      header.slotCount == header.entryCount &&
                      size == sizeof(IndexHeader) + textBytes + entryBytes +
                                  header.slotCount * sizeof(HashSlot) + kFilterWords * sizeof(std::uint64_t);
  if (!shaped) {
    ::munmap(map, size);
    return false;
  }
  const auto* text = reinterpret_cast<const char16_t*>(bytes + sizeof(IndexHeader));
  const auto* entries = reinterpret_cast<const Entry*>(bytes + sizeof(IndexHeader) + textBytes);
  const auto* slots = reinterpret_cast<const HashSlot*>(bytes + sizeof(IndexHeader) + textBytes + entryBytes);
  const auto* filter = reinterpret_cast<const std::uint64_t*>(reinterpret_cast<const unsigned char*>(slots) +
                                                              header.slotCount * sizeof(HashSlot));
  unmap();
  ownText_.clear();
  ownEntries_.clear();
  ownSlots_.clear();
  ownFilter_.clear();
  mapping_ = map;
  mappingSize_ = size;
  text_ = text;
  textSize_ = header.textUnits;
  entries_ = entries;
  entryCount_ = header.entryCount;
  slots_ = slots;
  slotCount_ = header.slotCount;
  filter_ = filter;
  longestWord_ = header.longestWord;
  return true;
}

bool CompoundDictionary::writeIndex(const std::string& file) const {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  if (error) return false;
  // Written beside its place and renamed over it, so that a process reading it meanwhile, or two
  // processes writing it at once, never see half a file.
  const std::string temporary = file + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    IndexHeader header{};
    std::memcpy(header.magic, kIndexMagic, sizeof kIndexMagic);
    header.textUnits = textSize_;
    header.entryCount = entryCount_;
    header.slotCount = slotCount_;
    header.longestWord = longestWord_;
    const char zeros[8] = {};
    const auto put = [&out, &zeros](const void* data, std::size_t bytes) {
      out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
      out.write(zeros, static_cast<std::streamsize>(roundUp8(bytes) - bytes));
    };
    put(&header, sizeof header);
    put(text_, textSize_ * sizeof(char16_t));
    put(entries_, entryCount_ * sizeof(Entry));
    put(slots_, slotCount_ * sizeof(HashSlot));
    put(filter_, kFilterWords * sizeof(std::uint64_t));
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (!error) return true;
  std::filesystem::remove(temporary, error);
  return false;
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

// analysis[from..to] as one word read `reading` (katakana), moved out of `analysis`.
Morpheme joined(std::vector<Morpheme>& analysis, std::size_t from, std::size_t to, std::u16string reading) {
  Morpheme word = std::move(analysis[from]);
  for (std::size_t k = from + 1; k <= to; ++k) word.surface += analysis[k].surface;
  word.reading = std::move(reading);
  word.wordClass = analysis[to].wordClass;
  word.userWord = false;
  return word;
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

// The surfaces and readings of a stretch of words glued together, with where each word ends in
// them: the text of every shorter stretch from the same first word is a prefix of it.
struct Stretch {
  std::u16string surfaces;
  std::u16string readings;
  std::vector<std::size_t> surfaceEnds;  // after word k of the stretch
  std::vector<std::size_t> readingEnds;
  std::vector<bool> allRead;  // whether words 0..k all have a reading

  void clear() {
    surfaces.clear();
    readings.clear();
    surfaceEnds.clear();
    readingEnds.clear();
    allRead.clear();
  }
  void add(std::u16string_view surface, std::u16string_view reading) {
    surfaces += surface;
    readings += reading;
    surfaceEnds.push_back(surfaces.size());
    readingEnds.push_back(readings.size());
    allRead.push_back(!reading.empty() && (allRead.empty() || allRead.back()));
  }
};

// The last of the kanji words from `i` on, none the user's, that a compound of `longest` units
// may reach.
std::size_t lastKanjiWord(const std::vector<Morpheme>& analysis, std::size_t i, std::size_t longest) {
  std::size_t last = i;
  std::size_t length = analysis[i].surface.size();
  while (last + 1 < analysis.size() && !analysis[last + 1].userWord && allKanji(analysis[last + 1].surface) &&
         length + analysis[last + 1].surface.size() <= longest) {
    ++last;
    length += analysis[last].surface.size();
  }
  return last;
}

void moveWords(std::vector<Morpheme>& from, std::size_t first, std::size_t last, std::vector<Morpheme>& to) {
  for (std::size_t k = first; k <= last; ++k) to.push_back(std::move(from[k]));
}

}  // namespace

// Each pass builds its result in a new vector, word by word, and tries no stretch longer than the
// longest word of the dictionaries: the cost stays in proportion to the analysis, however long.
void joinDictionaryCompounds(std::vector<Morpheme>& analysis, const CompoundDictionary& dictionary,
                             const CompoundDictionary* places) {
  if (places != nullptr && places->size() == 0) places = nullptr;
  if (dictionary.size() == 0 && places == nullptr) return;
  const std::size_t longest =
      std::max(dictionary.longestWord(), places != nullptr ? places->longestWord() : 0);
  Stretch stretch;
  std::vector<std::u16string_view> readings;
  std::vector<Morpheme> result;
  result.reserve(analysis.size());

  // Words in kanji alone, longest first.
  for (std::size_t i = 0; i < analysis.size();) {
    if (analysis[i].userWord || !allKanji(analysis[i].surface)) {
      result.push_back(std::move(analysis[i++]));
      continue;
    }
    const std::size_t last = lastKanjiWord(analysis, i, longest);
    stretch.clear();
    for (std::size_t k = i; k <= last; ++k) stretch.add(analysis[k].surface, analysis[k].reading);
    std::size_t used = 0;
    for (std::size_t end = last; end + 1 > i && (end > i || analysis[i].surface.size() >= 2); --end) {
      const std::u16string_view word =
          std::u16string_view(stretch.surfaces).substr(0, stretch.surfaceEnds[end - i]);
      readings = dictionary.readingsOf(word);
      if (places != nullptr && end > i) {
        for (const std::u16string_view reading : places->readingsOf(word)) {
          if (std::find(readings.begin(), readings.end(), reading) == readings.end())
            readings.push_back(reading);
        }
      }
      if (readings.empty()) continue;
      const std::u16string_view partsReading =
          std::u16string_view(stretch.readings).substr(0, stretch.readingEnds[end - i]);
      std::u16string chosen = choose(readings, partsReading, stretch.allRead[end - i]);
      // A compound that SKK writes without its okurigana (大詰 おおづめ, 夏休 なつやすみ) and the
      // text writes with it (大詰め): the reading would hold the okurigana twice.
      if (!chosen.empty() && end + 1 < analysis.size() && !analysis[end + 1].surface.empty() &&
          analysis[end + 1].surface.front() >= u'\u3041' && analysis[end + 1].surface.front() <= u'\u3096' &&
          chosen.back() == analysis[end + 1].surface.front() + 0x60) {
        chosen.clear();
      }
      if (chosen.empty()) {
        moveWords(analysis, i, end,
                  result);  // the parts read as the compound: nothing inside it changes either
      } else {
        result.push_back(joined(analysis, i, end, std::move(chosen)));
      }
      used = end - i + 1;
      break;
    }
    if (used == 0) {
      result.push_back(std::move(analysis[i]));
      used = 1;
    }
    i += used;
  }

  // Then words with okurigana whose kanji start in kanji words and end in the word after them
  // (申 + 立て: 申立 before て). Where the parts differ from the dictionary in voicing alone
  // (番号付き つき or づき), both are in use, and the parts stay.
  analysis.clear();
  std::u16string okurigana;
  std::vector<std::u16string> whole;
  for (std::size_t i = 0; i < result.size();) {
    const auto keep = [&] { analysis.push_back(std::move(result[i++])); };
    if (result[i].userWord || !allKanji(result[i].surface)) {
      keep();
      continue;
    }
    const std::size_t last = lastKanjiWord(result, i, longest);
    if (last + 1 >= result.size() || result[last + 1].userWord) {
      keep();
      continue;
    }
    const std::u16string_view next = result[last + 1].surface;
    const std::size_t kanji = kanjiPrefixLength(next);
    if (kanji == 0 || kanji == next.size()) {
      keep();
      continue;
    }
    // The words from i to the kanji of the next one: a stretch from `start` is a suffix of it.
    stretch.clear();
    for (std::size_t k = i; k <= last; ++k) stretch.add(result[k].surface, result[k].reading);
    stretch.add(next.substr(0, kanji), result[last + 1].reading);
    okurigana.assign(next.substr(kanji));
    for (char16_t& unit : okurigana) unit = static_cast<char16_t>(unit + 0x60);
    std::size_t joinFrom = last + 1;  // none
    std::u16string chosen;
    for (std::size_t start = i; start <= last; ++start) {
      const std::size_t surfaceFrom = start == i ? 0 : stretch.surfaceEnds[start - i - 1];
      const std::size_t readingFrom = start == i ? 0 : stretch.readingEnds[start - i - 1];
      bool partsRead = true;
      for (std::size_t k = start; k <= last + 1; ++k) partsRead = partsRead && !result[k].reading.empty();
      const auto stems = dictionary.readingsBeforeOkurigana(
          std::u16string_view(stretch.surfaces).substr(surfaceFrom), next[kanji]);
      if (stems.empty()) continue;
      whole.clear();
      for (const std::u16string_view stem : stems) whole.push_back(std::u16string(stem) + okurigana);
      const std::u16string_view partsReading = std::u16string_view(stretch.readings).substr(readingFrom);
      chosen = choose(std::vector<std::u16string_view>(whole.begin(), whole.end()), partsReading, partsRead);
      if (!chosen.empty() && !(partsRead && differsInVoicingOnly(chosen, partsReading))) joinFrom = start;
      break;
    }
    if (joinFrom <= last) {
      if (joinFrom > i) moveWords(result, i, joinFrom - 1, analysis);
      analysis.push_back(joined(result, joinFrom, last + 1, std::move(chosen)));
    } else {
      moveWords(result, i, last + 1, analysis);
    }
    i = last + 2;
  }
}

}  // namespace orvanta::platform
