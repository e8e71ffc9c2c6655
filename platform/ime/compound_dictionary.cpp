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
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/ime/index_cache.h"
#include "platform/locale/cp932.h"
#include "platform/locale/kana.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {
namespace {

constexpr const char* kDefaultPath = "/usr/share/skk/utf8/SKK-JISYO.L.utf8";
constexpr const char* kDefaultPlacePaths =
    "/usr/share/skk/SKK-JISYO.geo:/usr/share/skk/SKK-JISYO.station:/usr/share/skk/SKK-JISYO.fullname";
constexpr const char* kDefaultNamePath = "/usr/share/skk/SKK-JISYO.jinmei";
// The annotations of a given name and of a person's name in SKK's dictionary of personal names
// ("名" and "人名" in EUC-JP); family names are marked "姓".
constexpr std::string_view kGivenNameMark = "\xCC\xBE";
constexpr std::string_view kPersonalNameMark = "\xBF\xCD\xCC\xBE";
// The annotation of a person's full name in SKK's dictionaries ("フルネーム" in EUC-JP).
constexpr std::string_view kFullNameMark = "\xA5\xD5\xA5\xEB\xA5\xCD\xA1\xBC\xA5\xE0";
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
// The slots are sorted by hash; the first slot of each value of the hash's top kBucketBits bits
// is kept, so that a look-up goes straight to the few slots of its hash (some five in SKK's large
// dictionary) and reads one block of the index for them.
constexpr unsigned kBucketBits = 16;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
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

// ---------------------------------------------------------------------------------------------
// What identifies an index and the files it was built from

namespace {

constexpr char kIndexMagic[8] = {'O', 'R', 'V', 'I', 'N', 'D', 'E', 'X'};
// Raise it whenever the file's layout or what is read from the dictionaries changes: it names
// the index, so that builds of other versions keep their own.
constexpr std::uint32_t kIndexVersion = 7;
constexpr std::size_t kBlockBytes = 1024;

struct IndexHeader {
  char magic[8];
  std::uint32_t version;
  std::uint32_t kind;
  std::uint64_t textUnits;
  std::uint64_t entryCount;
  std::uint64_t slotCount;
  std::uint64_t longestWord;
  std::uint64_t sourcesBytes;  // the files' part, after the header
  std::uint64_t bodyBytes;
  std::uint64_t sourcesChecksum;
  std::uint64_t blocksChecksum;  // of the blocks' checksums
  std::uint64_t checksum;        // of the header up to here
};

// One file the index was built from; its path follows, padded to eight bytes.
struct SourceRecord {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::int64_t changedSeconds;  // st_mtim
  std::int64_t changedNanoseconds;
  std::int64_t statusSeconds;  // st_ctim: changes with any write, and cannot be set back
  std::int64_t statusNanoseconds;
  std::uint64_t entries;  // how many entries the file gave
  std::uint64_t pathBytes;
};

constexpr std::size_t roundUp8(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

std::uint64_t load64(const unsigned char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// A checksum against damage (not against an adversary: the folder is the user's alone), four
// lanes of eight bytes at a time, so that a block costs well under a microsecond.
std::uint64_t checksumOf(const void* data, std::size_t size) {
  constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull, prime2 = 0xC2B2AE3D27D4EB4Full;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      lanes[lane] = rotate(lanes[lane] + load64(bytes + at + 8 * lane) * prime2, 31) * prime1;
    }
  }
  std::uint64_t hash =
      rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18) + size;
  for (; at < size; ++at) hash = rotate(hash ^ (bytes[at] * prime1), 11) * prime2;
  hash ^= hash >> 33;
  hash *= prime2;
  hash ^= hash >> 29;
  return hash;
}

SourceRecord recordOf(const struct stat& st, std::size_t entries, std::size_t pathBytes) {
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec),
          static_cast<std::int64_t>(st.st_ctim.tv_sec),
          static_cast<std::int64_t>(st.st_ctim.tv_nsec),
          entries,
          pathBytes};
}

bool sameFile(const SourceRecord& a, const SourceRecord& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds &&
         a.statusSeconds == b.statusSeconds && a.statusNanoseconds == b.statusNanoseconds;
}

// Each kind of dictionary file (by CompoundDictionary::Kind): the name of its indexes and what a
// file that gave no entry is said to hold.
struct KindTexts {
  const char* indexName;
  const char* noEntry;
};
constexpr KindTexts kKindTexts[] = {
    {"words", "holds no word in SKK's dictionary format (UTF-8)"},
    {"places", "holds no name of a place in SKK's dictionary format (EUC-JP)"},
    {"names", "holds no given name in SKK's dictionary format (EUC-JP)"},
};

std::string holdsNoEntry(CompoundDictionary::Kind kind) { return kKindTexts[static_cast<std::size_t>(kind)].noEntry; }
const char* nameOf(CompoundDictionary::Kind kind) { return kKindTexts[static_cast<std::size_t>(kind)].indexName; }

}  // namespace

struct CompoundDictionary::Source {
  std::string path;
  SourceRecord record;
};

// ---------------------------------------------------------------------------------------------
// Reading the files

namespace {

// A file of a dictionary read whole, or why it cannot be: it is opened without blocking (a FIFO
// named in its place) and read only when it is a regular file.
std::optional<std::string> readDictionaryFile(const std::string& path, struct stat& identity,
                                              std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT ? "no such file" : std::string("cannot be read (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (::fstat(fd, &identity) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
  } else if (S_ISDIR(identity.st_mode)) {
    why = "it is a directory, not a regular file";
  } else if (S_ISFIFO(identity.st_mode)) {
    why = "it is a FIFO, not a regular file";
  } else if (!S_ISREG(identity.st_mode)) {
    why = "it is not a regular file";
  } else {
    bytes.emplace();
    bytes->reserve(static_cast<std::size_t>(identity.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        bytes->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        bytes.reset();
        break;
      }
    }
  }
  ::close(fd);
  return bytes;
}

// Says once, on standard error, why a dictionary that the user named in `variable` is not used.
void sayProblems(const char* variable, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "%s: %s: %s; readings are made without it\n", program_invocation_short_name,
                 variable, problem.c_str());
  }
}

std::vector<std::string> pathsOf(std::string_view list) {
  std::vector<std::string> paths;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t colon = std::min(list.find(':', at), list.size());
    if (colon > at) paths.emplace_back(list.substr(at, colon - at));
    at = colon + 1;
  }
  return paths;
}

}  // namespace

namespace {

// The dictionary of the files that $`variable` names when it is set (an empty value means none;
// `split` cuts a list at ':'), else of `defaults`; loaded through the user's index cache. When the
// variable named the files, what keeps one from being used is said once on standard error. Built
// once and kept for the life of the process (its views may point into a mapping).
const CompoundDictionary* loadNamedByEnvironment(const char* variable, const char* defaults,
                                                 CompoundDictionary::Kind kind, bool split) {
  auto* loaded = new CompoundDictionary();
  const char* chosen = std::getenv(variable);
  const std::string named = chosen ? chosen : defaults;
  const std::vector<std::string> paths =
      split ? pathsOf(named) : (named.empty() ? std::vector<std::string>{} : std::vector<std::string>{named});
  std::vector<std::string> problems;
  if (!paths.empty()) loaded->loadWithCache(paths, IndexCache::userFolder(), kind, &problems);
  if (chosen) sayProblems(variable, problems);
  return loaded;
}

}  // namespace

const CompoundDictionary& CompoundDictionary::shared() {
  // Without SKK's dictionary installed the readings are IPAdic's alone, as they were before it was
  // used.
  static const CompoundDictionary* const dictionary =
      loadNamedByEnvironment("ORVANTA_COMPOUND_DICTIONARY", kDefaultPath, Kind::Words, false);
  return *dictionary;
}

const CompoundDictionary& CompoundDictionary::sharedGivenNames() {
  static const CompoundDictionary* const dictionary =
      loadNamedByEnvironment("ORVANTA_NAME_DICTIONARY", kDefaultNamePath, Kind::GivenNames, false);
  return *dictionary;
}

const CompoundDictionary& CompoundDictionary::sharedPlaces() {
  static const CompoundDictionary* const dictionary =
      loadNamedByEnvironment("ORVANTA_PLACE_DICTIONARIES", kDefaultPlacePaths, Kind::Places, true);
  return *dictionary;
}

CompoundDictionary::~CompoundDictionary() { unmap(); }

bool CompoundDictionary::load(const std::string& path, Kind kind, std::vector<std::string>* problems) {
  Source source;
  std::string why;
  const std::optional<std::size_t> entries = parse(path, kind, source, why);
  if (!entries) {
    if (problems != nullptr) problems->push_back(path + ": " + why);
    return false;
  }
  if (*entries == 0 && problems != nullptr) problems->push_back(path + ": " + holdsNoEntry(kind));
  index();
  return true;
}

std::optional<std::size_t> CompoundDictionary::parse(const std::string& path, Kind kind, Source& source,
                                                     std::string& why) {
  struct stat identity {};
  const std::optional<std::string> bytes = readDictionaryFile(path, identity, why);
  if (!bytes) return std::nullopt;
  const std::string& file = *bytes;
  const std::size_t entriesBefore = ownEntries_.size();
  ownText_.reserve(ownText_.size() + file.size() / 4);
  ownEntries_.reserve(ownEntries_.size() + file.size() / 40);
  const auto decode = [kind](std::string_view bytes, std::u16string& out) {
    return kind == Kind::Words ? decodeUtf8(bytes, out) : decodeEucJp(bytes, out);
  };
  std::u16string reading;
  std::u16string word;
  std::u16string gloss;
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
      // An entry under a common misreading names the right reading in its annotation (おうそうじ
      // /大掃除;おおそうじ/, えんさん /演算;えんざん/): a reading near the entry's, not a gloss of
      // the word's sense in other words (かひ /痂皮;かさぶた/).
      if (!annotation.empty() && withoutOkurigana && decode(annotation, gloss) && isHiraganaReading(gloss) &&
          gloss != reading && distance(gloss, reading) <= 4) {
        continue;
      }
      // Two kanji take four bytes at least (six in UTF-8), twelve at most 48.
      if (candidate.size() < 4 || candidate.size() > 4 * kLongestWord || !decode(candidate, word)) continue;
      if (word.size() < 2 || word.size() > kLongestWord || !allKanji(word)) continue;
      // A person's full name (茂木敏充) is kept like a place's: of three kanji or more, a surname and
      // a given name that the analysis reads apart.
      if (kind == Kind::Places && !isPlaceName(word) && !(annotation.starts_with(kFullNameMark) && word.size() >= 3))
        continue;
      // A given name (康介;名) or a person's name (志功;人名) of two or three kanji; not a family name.
      if (kind == Kind::GivenNames &&
          (word.size() > 3 || (annotation != kGivenNameMark && annotation != kPersonalNameMark))) {
        continue;
      }
      append(word, reading);
    }
  }
  const std::size_t entries = ownEntries_.size() - entriesBefore;
  source = {path, recordOf(identity, entries, path.size())};
  return entries;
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
    ownSlots_.push_back({extendWordHash(kWordHashStart, wordOf(ownEntries_[i])), i, 0});
  std::sort(ownSlots_.begin(), ownSlots_.end(), [](const HashSlot& a, const HashSlot& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry;
  });
  // A reading given twice for a word (a dictionary concatenated with itself, a word in two of the
  // files) is one reading: a word with one reading must not look like a word with two.
  const auto readingOf = [this](const HashSlot& slot) {
    const Entry& entry = entries_[slot.entry];
    return std::u16string_view(text_ + entry.reading, entry.readingLength);
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ownSlots_.size(); ++i) {
    bool again = false;
    for (std::size_t k = kept; k-- > 0 && ownSlots_[k].hash == ownSlots_[i].hash;) {
      if (wordOf(entries_[ownSlots_[k].entry]) == wordOf(entries_[ownSlots_[i].entry]) &&
          readingOf(ownSlots_[k]) == readingOf(ownSlots_[i])) {
        again = true;
        break;
      }
    }
    if (!again) ownSlots_[kept++] = ownSlots_[i];
  }
  ownSlots_.resize(kept);
  slots_ = ownSlots_.data();
  slotCount_ = ownSlots_.size();
  buildFilter();
}

void CompoundDictionary::buildFilter() {
  ownFilter_.assign(kFilterWords, 0);
  ownBuckets_.assign(kBuckets + 1, 0);
  for (std::size_t i = 0; i < slotCount_; ++i) {
    const std::uint64_t bit = slots_[i].hash >> (64 - kFilterBits);
    ownFilter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    ++ownBuckets_[(slots_[i].hash >> (64 - kBucketBits)) + 1];
  }
  for (std::size_t bucket = 1; bucket <= kBuckets; ++bucket) ownBuckets_[bucket] += ownBuckets_[bucket - 1];
  filter_ = ownFilter_.data();
  buckets_ = ownBuckets_.data();
}

namespace {

// A reading as the dictionary keeps them: katakana and the long vowel mark. Anything else (a
// control character that would end the ruby tag of the exchange file) comes from a damaged index.
bool isKatakanaReading(std::u16string_view reading) {
  return !reading.empty() && std::all_of(reading.begin(), reading.end(), [](char16_t unit) {
    return (unit >= u'\u30A1' && unit <= u'\u30FA') || unit == u'\u30FC';
  });
}

}  // namespace

bool CompoundDictionary::mayHold(std::uint64_t hash) const {
  if (filter_ == nullptr) return false;
  // The filter of a mapped index was checked when it was mapped.
  const std::uint64_t bit = hash >> (64 - kFilterBits);
  return (filter_[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0;
}

std::vector<std::u16string_view> CompoundDictionary::readingsOf(std::u16string_view word,
                                                                std::uint64_t hash) const {
  std::vector<std::u16string_view> readings;
  if (!mayHold(hash)) return readings;
  // The slots of the hash's bucket, checked before they are read.
  const std::uint32_t* const bucket = buckets_ + (hash >> (64 - kBucketBits));
  if (!checked(bucket, 2 * sizeof *bucket)) return readings;
  const std::size_t first = bucket[0], end = std::min<std::size_t>(bucket[1], slotCount_);
  if (first >= end || !checked(slots_ + first, (end - first) * sizeof(HashSlot))) return readings;
  for (std::size_t at = first; at < end; ++at) {
    if (slots_[at].hash != hash) continue;
    // An entry out of bounds, or a part of the index that fails its check, is no entry.
    if (slots_[at].entry >= entryCount_) continue;
    const Entry* entry = entries_ + slots_[at].entry;
    if (!checked(entry, sizeof(Entry)) || std::size_t{entry->word} + entry->wordLength > textSize_ ||
        std::size_t{entry->reading} + entry->readingLength > textSize_ ||
        !checked(text_ + entry->word, entry->wordLength * sizeof(char16_t)) ||
        !checked(text_ + entry->reading, entry->readingLength * sizeof(char16_t))) {
      continue;
    }
    const std::u16string_view reading(text_ + entry->reading, entry->readingLength);
    if (wordOf(*entry) == word && isKatakanaReading(reading)) readings.push_back(reading);
  }
  return readings;
}

// ---------------------------------------------------------------------------------------------
// The index file
//
// A header; the files it was built from, each with what identifies it as it was read (device,
// inode, size, times of change); the body: the text (UTF-16), the entries, the hash slots and the
// filter, each part starting on a multiple of eight bytes; then a checksum of each block of
// kBlockBytes of the body. Written and read by the same build, on the same machine. Mapping it
// reads the header and the files' part and checks them; each block of the body is checked the
// first time a look-up reads it, so that a short run pays only for the blocks it uses.

namespace {

// The files' part of an index: each record and its path.
std::string sourcesPart(const std::vector<CompoundDictionary::Source>& sources) {
  std::string part;
  for (const CompoundDictionary::Source& source : sources) {
    SourceRecord record = source.record;
    record.pathBytes = source.path.size();
    part.append(reinterpret_cast<const char*>(&record), sizeof record);
    part += source.path;
    part.resize(roundUp8(part.size()), '\0');
  }
  return part;
}

// The files named in a files' part, or nothing when it is malformed.
std::optional<std::vector<CompoundDictionary::Source>> sourcesIn(std::string_view part) {
  std::vector<CompoundDictionary::Source> sources;
  for (std::size_t at = 0; at < part.size();) {
    if (part.size() - at < sizeof(SourceRecord)) return std::nullopt;
    CompoundDictionary::Source source;
    std::memcpy(&source.record, part.data() + at, sizeof(SourceRecord));
    at += sizeof(SourceRecord);
    if (source.record.pathBytes > part.size() - at) return std::nullopt;
    source.path.assign(part.substr(at, source.record.pathBytes));
    at += roundUp8(source.record.pathBytes);
    sources.push_back(std::move(source));
  }
  return sources;
}

// A file cut short under its mapping (or whose pages cannot be read) raises SIGBUS where a look-up
// touches them. The mappings of indexes are listed here; the handler puts pages of zeros in place
// of such a mapping, in which no look-up finds a word, and the run goes on with IPAdic's readings.
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> size{0};
};
MappedRange mappedIndexes[8];
struct sigaction previousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : mappedIndexes) {
    const std::uintptr_t begin = range.begin.load();
    const std::size_t size = range.size.load();
    if (begin != 0 && address - begin < size &&
        ::mmap(reinterpret_cast<void*>(begin), size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) != MAP_FAILED) {
      return;  // the access is made again, and reads zeros
    }
  }
  // Not an index: as the signal would have done without this handler.
  if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
    previousBusAction.sa_sigaction(signal, info, context);
  } else if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previousBusAction.sa_handler != SIG_DFL &&
             previousBusAction.sa_handler != SIG_IGN) {
    previousBusAction.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
  }
}

// Lists a mapping for the handler, installed with the first one; false when the list is full.
bool listMapping(void* begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousBusAction);
  });
  for (MappedRange& range : mappedIndexes) {
    std::uintptr_t free = 0;
    if (range.begin.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(begin))) {
      range.size.store(size);
      return true;
    }
  }
  return false;
}

void unlistMapping(void* begin) {
  for (MappedRange& range : mappedIndexes) {
    if (range.begin.load() == reinterpret_cast<std::uintptr_t>(begin)) {
      range.size.store(0);
      range.begin.store(0);
    }
  }
}

}  // namespace

bool CompoundDictionary::checkedInIndex(const void* data, std::size_t bytes) const {
  if (bytes == 0) return true;
  const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(data) - body_);
  for (std::size_t block = offset / kBlockBytes; block <= (offset + bytes - 1) / kBlockBytes; ++block) {
    std::atomic<std::uint8_t>& state = blockStates_[block];
    std::uint8_t known = state.load(std::memory_order_relaxed);
    if (known == 0) {
      const std::size_t from = block * kBlockBytes;
      const std::size_t size = std::min(kBlockBytes, bodyBytes_ - from);
      known = checksumOf(body_ + from, size) == blockChecksums_[block] ? 1 : 2;
      state.store(known, std::memory_order_relaxed);
      // A damaged index is not mapped again: the next process builds it anew.
      if (known == 2 && !indexPath_.empty()) ::unlink(indexPath_.c_str());
    }
    if (known != 1) return false;
  }
  return true;
}

void CompoundDictionary::unmap() {
  if (mapping_ != nullptr) {
    unlistMapping(mapping_);
    ::munmap(mapping_, mappingSize_);
  }
  mapping_ = nullptr;
  mappingSize_ = 0;
  blockStates_.reset();
  indexPath_.clear();
  body_ = nullptr;
  bodyBytes_ = 0;
  blockChecksums_ = nullptr;
}

bool CompoundDictionary::loadWithCache(const std::string& path, const std::string& cacheDir, Kind kind,
                                       std::vector<std::string>* problems) {
  return loadWithCache(std::vector<std::string>{path}, cacheDir, kind, problems);
}

bool CompoundDictionary::loadWithCache(const std::vector<std::string>& paths, const std::string& cacheDir,
                                       Kind kind, std::vector<std::string>* problems) {
  // The files as they stand: an index is used only if it was built from exactly these.
  std::vector<Source> sources;
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      missing.push_back(path);
      continue;
    }
    sources.push_back({path, recordOf(st, 0, path.size())});
  }
  const auto sayMissing = [&] {
    if (problems == nullptr) return;
    for (const std::string& path : missing) {
      struct stat identity {};
      std::string why;
      readDictionaryFile(path, identity, why);  // opens no more than the check above saw
      problems->push_back(path + ": " + why);
    }
  };
  // The index is named by the files' paths alone: another dictionary has another index, and a
  // file changed in place replaces its own.
  std::string key = std::to_string(static_cast<int>(kind));
  for (const std::string& path : paths) key += '\n' + path;
  char name[80];
  std::snprintf(name, sizeof name, "compounds-%s-%u-%016llx.index", nameOf(kind),
                kIndexVersion, static_cast<unsigned long long>(hashOf(key)));

  IndexCache cache(cacheDir);
  if (!sources.empty() && mapIndex(cache, name, kind, sources)) {
    sayMissing();
    if (problems != nullptr) {
      for (const Source& source : sources) {
        if (source.record.entries == 0) problems->push_back(source.path + ": " + holdsNoEntry(kind));
      }
    }
    cache.removeLeftovers();
    return true;
  }
  // Built from the files: each is read once, and what is read identifies it.
  sources.clear();
  missing.clear();
  for (const std::string& path : paths) {
    Source source;
    std::string why;
    const std::optional<std::size_t> entries = parse(path, kind, source, why);
    if (!entries) {
      if (problems != nullptr) problems->push_back(path + ": " + why);
      continue;
    }
    if (*entries == 0 && problems != nullptr) problems->push_back(path + ": " + holdsNoEntry(kind));
    sources.push_back(std::move(source));
  }
  if (sources.empty()) return false;
  index();
  if (cache.usable()) {
    cache.removeLeftovers();
    if (writeIndex(cache, name, kind, sources)) removeStaleIndexes(cache, name);
  }
  return true;
}

bool CompoundDictionary::mapIndex(const IndexCache& cache, const std::string& name, Kind kind,
                                  std::vector<Source>& sources) {
  const std::optional<int> fd = cache.openToRead(name);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(*fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(IndexHeader))) {
    ::close(*fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* const map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, *fd, 0);
  ::close(*fd);
  if (map == MAP_FAILED) return false;
  if (!listMapping(map, size)) {
    ::munmap(map, size);
    return false;
  }
  const auto refuse = [&] {
    unlistMapping(map);
    ::munmap(map, size);
    return false;
  };
  // Not whole, not of this build, damaged, or built from other files than these as they stand
  // now: not used.
  const auto* bytes = static_cast<const unsigned char*>(map);
  IndexHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (std::memcmp(header.magic, kIndexMagic, sizeof kIndexMagic) != 0 || header.version != kIndexVersion ||
      header.kind != static_cast<std::uint32_t>(kind) ||
      checksumOf(&header, offsetof(IndexHeader, checksum)) != header.checksum) {
    return refuse();
  }
  constexpr std::uint64_t kLimit = std::uint64_t{1}
                                   << 40;  // far beyond any dictionary; no sum below overflows
  if (header.textUnits >= (1ull << 32) || header.entryCount >= (1ull << 32) ||
      header.slotCount > header.entryCount || header.sourcesBytes >= kLimit || header.bodyBytes >= kLimit ||
      header.sourcesBytes % 8 != 0 || header.bodyBytes % 8 != 0) {
    return refuse();
  }
  const std::size_t textBytes = roundUp8(header.textUnits * sizeof(char16_t));
  const std::size_t entryBytes = roundUp8(header.entryCount * sizeof(Entry));
  const std::size_t slotBytes = header.slotCount * sizeof(HashSlot);
  const std::size_t blocks = (header.bodyBytes + kBlockBytes - 1) / kBlockBytes;
  constexpr std::size_t filterBytes = kFilterWords * sizeof(std::uint64_t);
  constexpr std::size_t bucketBytes = roundUp8((kBuckets + 1) * sizeof(std::uint32_t));
  if (header.bodyBytes != textBytes + entryBytes + slotBytes + filterBytes + bucketBytes ||
      size != sizeof(IndexHeader) + header.sourcesBytes + header.bodyBytes + blocks * sizeof(std::uint64_t)) {
    return refuse();
  }
  const std::string_view sourcesBytes(reinterpret_cast<const char*>(bytes + sizeof(IndexHeader)),
                                      header.sourcesBytes);
  const unsigned char* const body = bytes + sizeof(IndexHeader) + header.sourcesBytes;
  const auto* blockChecksums = reinterpret_cast<const std::uint64_t*>(body + header.bodyBytes);
  if (checksumOf(sourcesBytes.data(), sourcesBytes.size()) != header.sourcesChecksum ||
      checksumOf(blockChecksums, blocks * sizeof(std::uint64_t)) != header.blocksChecksum) {
    return refuse();
  }
  const std::optional<std::vector<Source>> recorded = sourcesIn(sourcesBytes);
  if (!recorded || recorded->size() != sources.size()) return refuse();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if ((*recorded)[i].path != sources[i].path || !sameFile((*recorded)[i].record, sources[i].record))
      return refuse();
  }
  sources = *recorded;

  unmap();
  ownText_.clear();
  ownEntries_.clear();
  ownSlots_.clear();
  ownFilter_.clear();
  ownBuckets_.clear();
  mapping_ = map;
  mappingSize_ = size;
  body_ = body;
  bodyBytes_ = header.bodyBytes;
  blockChecksums_ = blockChecksums;
  blockStates_ = std::make_unique<std::atomic<std::uint8_t>[]>(blocks);
  indexPath_ = cache.path() + "/" + name;
  text_ = reinterpret_cast<const char16_t*>(body);
  textSize_ = header.textUnits;
  entries_ = reinterpret_cast<const Entry*>(body + textBytes);
  entryCount_ = header.entryCount;
  slots_ = reinterpret_cast<const HashSlot*>(body + textBytes + entryBytes);
  slotCount_ = header.slotCount;
  filter_ = reinterpret_cast<const std::uint64_t*>(body + textBytes + entryBytes + slotBytes);
  buckets_ = reinterpret_cast<const std::uint32_t*>(body + textBytes + entryBytes + slotBytes + filterBytes);
  longestWord_ = header.longestWord;
  // Every look-up reads the filter: it is checked whole here (256 KB), so that look-ups need not.
  if (!checked(filter_, filterBytes)) {
    unmap();
    text_ = nullptr;
    textSize_ = entryCount_ = slotCount_ = 0;
    entries_ = nullptr;
    slots_ = nullptr;
    filter_ = nullptr;
    buckets_ = nullptr;
    return false;
  }
  return true;
}

bool CompoundDictionary::writeIndex(const IndexCache& cache, const std::string& name, Kind kind,
                                    const std::vector<Source>& sources) const {
  const std::string sourcesBytes = sourcesPart(sources);
  std::string body;
  const auto put = [&body](const void* data, std::size_t bytes) {
    body.append(static_cast<const char*>(data), bytes);
    body.resize(roundUp8(body.size()), '\0');
  };
  body.reserve(textSize_ * sizeof(char16_t) + entryCount_ * sizeof(Entry) + slotCount_ * sizeof(HashSlot) +
               kFilterWords * sizeof(std::uint64_t) + (kBuckets + 1) * sizeof(std::uint32_t) + 64);
  put(text_, textSize_ * sizeof(char16_t));
  put(entries_, entryCount_ * sizeof(Entry));
  put(slots_, slotCount_ * sizeof(HashSlot));
  put(filter_, kFilterWords * sizeof(std::uint64_t));
  put(buckets_, (kBuckets + 1) * sizeof(std::uint32_t));
  std::vector<std::uint64_t> blockChecksums;
  for (std::size_t from = 0; from < body.size(); from += kBlockBytes) {
    blockChecksums.push_back(checksumOf(body.data() + from, std::min(kBlockBytes, body.size() - from)));
  }
  IndexHeader header{};
  std::memcpy(header.magic, kIndexMagic, sizeof kIndexMagic);
  header.version = kIndexVersion;
  header.kind = static_cast<std::uint32_t>(kind);
  header.textUnits = textSize_;
  header.entryCount = entryCount_;
  header.slotCount = slotCount_;
  header.longestWord = longestWord_;
  header.sourcesBytes = sourcesBytes.size();
  header.bodyBytes = body.size();
  header.sourcesChecksum = checksumOf(sourcesBytes.data(), sourcesBytes.size());
  header.blocksChecksum = checksumOf(blockChecksums.data(), blockChecksums.size() * sizeof(std::uint64_t));
  header.checksum = checksumOf(&header, offsetof(IndexHeader, checksum));
  const auto writeAll = [](int fd, const void* data, std::size_t bytes) {
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const ssize_t written = ::write(fd, at, bytes);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      at += written;
      bytes -= static_cast<std::size_t>(written);
    }
    return true;
  };
  return cache.writeFile(name, [&](int fd) {
    return writeAll(fd, &header, sizeof header) && writeAll(fd, sourcesBytes.data(), sourcesBytes.size()) &&
           writeAll(fd, body.data(), body.size()) &&
           writeAll(fd, blockChecksums.data(), blockChecksums.size() * sizeof(std::uint64_t));
  });
}

// Indexes that no run will map again: those of an earlier layout, and those of this layout whose
// files are all gone. The indexes of other dictionaries that still stand are kept, so that runs
// with one and with another do not rebuild each other's.
void CompoundDictionary::removeStaleIndexes(const IndexCache& cache, const std::string& written) {
  for (const std::string& other : cache.namesStartingWith("compounds-")) {
    if (other == written || !other.ends_with(".index")) continue;
    // compounds-KIND-VERSION-HASH.index; before versions were named, compounds-KIND-HASH.index.
    const std::size_t kindEnd = other.find('-', std::strlen("compounds-"));
    const std::size_t versionEnd =
        kindEnd == std::string::npos ? std::string::npos : other.find('-', kindEnd + 1);
    if (versionEnd == std::string::npos) {
      cache.remove(other);
      continue;
    }
    const std::string version = other.substr(kindEnd + 1, versionEnd - kindEnd - 1);
    if (version.empty() || version.size() > 6 ||
        !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    if (std::stoul(version) < kIndexVersion) {
      cache.remove(other);
      continue;
    }
    if (std::stoul(version) > kIndexVersion) continue;  // a later build's
    const std::optional<int> fd = cache.openToRead(other);
    if (!fd) continue;
    IndexHeader header{};
    std::string sourcesBytes;
    bool gone = false;
    if (::pread(*fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
        checksumOf(&header, offsetof(IndexHeader, checksum)) == header.checksum &&
        header.sourcesBytes < (1u << 20)) {
      sourcesBytes.resize(header.sourcesBytes);
      if (::pread(*fd, sourcesBytes.data(), sourcesBytes.size(), sizeof header) ==
              static_cast<ssize_t>(sourcesBytes.size()) &&
          checksumOf(sourcesBytes.data(), sourcesBytes.size()) == header.sourcesChecksum) {
        if (const auto recorded = sourcesIn(sourcesBytes)) {
          gone = std::none_of(recorded->begin(), recorded->end(), [](const Source& source) {
            struct stat st {};
            return ::stat(source.path.c_str(), &st) == 0;
          });
        }
      }
    }
    ::close(*fd);
    if (gone) cache.remove(other);
  }
}

std::vector<std::u16string_view> CompoundDictionary::readingsBeforeOkurigana(std::u16string_view word,
                                                                             char16_t kana) const {
  const char16_t consonant = consonantOf(kana);
  if (consonant == 0) return {};
  thread_local std::u16string key;
  key.assign(word);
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

// analysis[from..to] as one word read `reading` (katakana).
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

// Which words of an analysis may be part of a compound: written in kanji alone, and none the
// user's. Found once for each word, in storage reused from call to call.
const std::vector<std::uint8_t>& joinableWords(const std::vector<Morpheme>& analysis) {
  thread_local std::vector<std::uint8_t> joinable;
  joinable.resize(analysis.size());
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    joinable[i] = !analysis[i].userWord && allKanji(analysis[i].surface);
  }
  return joinable;
}

// The last of the joinable words from `i` on that a compound of `longest` units may reach.
std::size_t lastKanjiWord(const std::vector<Morpheme>& analysis, const std::vector<std::uint8_t>& joinable,
                          std::size_t i, std::size_t longest) {
  std::size_t last = i;
  std::size_t length = analysis[i].surface.size();
  while (last + 1 < analysis.size() && joinable[last + 1] &&
         length + analysis[last + 1].surface.size() <= longest) {
    ++last;
    length += analysis[last].surface.size();
  }
  return last;
}

// Builds the result of a pass in the same vector: words are moved down over those joined before
// them, each at most once, and nothing moves before the first join.
class InPlace {
 public:
  explicit InPlace(std::vector<Morpheme>& words) : words_(words) {}
  ~InPlace() { words_.resize(kept_); }
  void keep(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k <= to; ++k) {
      if (kept_ != k) words_[kept_] = std::move(words_[k]);
      ++kept_;
    }
  }
  void put(Morpheme word) { words_[kept_++] = std::move(word); }

 private:
  std::vector<Morpheme>& words_;
  std::size_t kept_ = 0;
};

}  // namespace

// Each pass builds its result in place, word by word, and tries no stretch longer than the longest
// word of the dictionaries: the cost stays in proportion to the analysis, however long.
void joinDictionaryCompounds(std::vector<Morpheme>& analysis, const CompoundDictionary& dictionary,
                             const CompoundDictionary* places) {
  if (places != nullptr && places->size() == 0) places = nullptr;
  if (dictionary.size() == 0 && places == nullptr) return;
  const std::size_t longest =
      std::max(dictionary.longestWord(), places != nullptr ? places->longestWord() : 0);
  // Storage reused from call to call: this runs on every analysis of every look-up.
  thread_local Stretch stretch;
  thread_local std::vector<std::uint64_t> hashes;
  thread_local std::vector<std::u16string_view> readings;
  thread_local std::u16string okurigana;
  thread_local std::vector<std::u16string> whole;
  thread_local std::vector<std::u16string_view> wholeViews;

  // Words in kanji alone, longest first.
  {
    const std::vector<std::uint8_t>& joinable = joinableWords(analysis);
    InPlace result(analysis);
    for (std::size_t i = 0; i < analysis.size();) {
      if (!joinable[i]) {
        result.keep(i, i);
        ++i;
        continue;
      }
      const std::size_t last = lastKanjiWord(analysis, joinable, i, longest);
      // The hashes of the stretches from i first: most are no word of either dictionary, which
      // their filters tell without the stretch's text.
      hashes.clear();
      std::uint64_t hash = CompoundDictionary::kWordHashStart;
      for (std::size_t k = i; k <= last; ++k) {
        hash = CompoundDictionary::extendWordHash(hash, analysis[k].surface);
        hashes.push_back(hash);
      }
      stretch.clear();
      std::size_t used = 0;
      for (std::size_t end = last; end + 1 > i && (end > i || analysis[i].surface.size() >= 2); --end) {
        const std::uint64_t hash = hashes[end - i];
        if (!dictionary.mayHold(hash) && !(places != nullptr && end > i && places->mayHold(hash))) continue;
        if (stretch.surfaceEnds.empty()) {
          for (std::size_t k = i; k <= last; ++k) stretch.add(analysis[k].surface, analysis[k].reading);
        }
        const std::u16string_view word =
            std::u16string_view(stretch.surfaces).substr(0, stretch.surfaceEnds[end - i]);
        readings = dictionary.readingsOf(word, hash);
        if (places != nullptr && end > i) {
          for (const std::u16string_view reading : places->readingsOf(word, hash)) {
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
            analysis[end + 1].surface.front() >= u'\u3041' &&
            analysis[end + 1].surface.front() <= u'\u3096' &&
            chosen.back() == analysis[end + 1].surface.front() + 0x60) {
          chosen.clear();
        }
        if (chosen.empty()) {
          result.keep(i, end);  // the parts read as the compound: nothing inside it changes either
        } else {
          result.put(joined(analysis, i, end, std::move(chosen)));
        }
        used = end - i + 1;
        break;
      }
      if (used == 0) {
        result.keep(i, i);
        used = 1;
      }
      i += used;
    }
  }

  // Then words with okurigana whose kanji start in kanji words and end in the word after them
  // (申 + 立て: 申立 before て). Where the parts differ from the dictionary in voicing alone
  // (番号付き つき or づき), both are in use, and the parts stay.
  const std::vector<std::uint8_t>& joinable = joinableWords(analysis);
  InPlace result(analysis);
  for (std::size_t i = 0; i < analysis.size();) {
    const auto keepOne = [&] {
      result.keep(i, i);
      ++i;
    };
    if (!joinable[i]) {
      keepOne();
      continue;
    }
    const std::size_t last = lastKanjiWord(analysis, joinable, i, longest);
    if (last + 1 >= analysis.size() || analysis[last + 1].userWord) {
      keepOne();
      continue;
    }
    const std::u16string_view next = analysis[last + 1].surface;
    const std::size_t kanji = kanjiPrefixLength(next);
    if (kanji == 0 || kanji == next.size()) {
      keepOne();
      continue;
    }
    // The words from i to the kanji of the next one: a stretch from `start` is a suffix of it.
    stretch.clear();
    for (std::size_t k = i; k <= last; ++k) stretch.add(analysis[k].surface, analysis[k].reading);
    stretch.add(next.substr(0, kanji), analysis[last + 1].reading);
    okurigana.assign(next.substr(kanji));
    for (char16_t& unit : okurigana) unit = static_cast<char16_t>(unit + 0x60);
    std::size_t joinFrom = last + 1;  // none
    std::u16string chosen;
    for (std::size_t start = i; start <= last; ++start) {
      const std::size_t surfaceFrom = start == i ? 0 : stretch.surfaceEnds[start - i - 1];
      const std::size_t readingFrom = start == i ? 0 : stretch.readingEnds[start - i - 1];
      bool partsRead = true;
      for (std::size_t k = start; k <= last + 1; ++k) partsRead = partsRead && !analysis[k].reading.empty();
      const auto stems = dictionary.readingsBeforeOkurigana(
          std::u16string_view(stretch.surfaces).substr(surfaceFrom), next[kanji]);
      if (stems.empty()) continue;
      whole.clear();
      for (const std::u16string_view stem : stems) whole.push_back(std::u16string(stem) + okurigana);
      wholeViews.assign(whole.begin(), whole.end());
      const std::u16string_view partsReading = std::u16string_view(stretch.readings).substr(readingFrom);
      chosen = choose(wholeViews, partsReading, partsRead);
      if (!chosen.empty() && !(partsRead && differsInVoicingOnly(chosen, partsReading))) joinFrom = start;
      break;
    }
    if (joinFrom <= last) {
      if (joinFrom > i) result.keep(i, joinFrom - 1);
      result.put(joined(analysis, joinFrom, last + 1, std::move(chosen)));
    } else {
      result.keep(i, last + 1);
    }
    i = last + 2;
  }
}

namespace {

// Where a given name of `length` kanji after the family name at `family` ends: one past the last
// word it stands in, when its kanji are all kanji, not one word of the analysis, and end at the end
// of a word or before its kana alone (介さ); else 0. `name` gets its kanji.
std::size_t givenNameEnd(const std::vector<Morpheme>& analysis, std::size_t family, std::size_t length,
                         std::u16string& name) {
  name.clear();
  std::size_t k = family + 1;
  for (; k < analysis.size() && name.size() < length; ++k) {
    if (analysis[k].userWord) return 0;
    name += std::u16string_view(analysis[k].surface).substr(0, length - name.size());
  }
  if (name.size() != length || !allKanji(name)) return 0;
  if (k == family + 2 && analysis[family + 1].surface.size() == length) return 0;  // a word of its own
  std::size_t before = 0;  // the units of the name in the words before the last
  for (std::size_t w = family + 1; w + 1 < k; ++w) before += analysis[w].surface.size();
  const std::u16string_view rest = std::u16string_view(analysis[k - 1].surface).substr(length - before);
  const bool kanaOnly =
      std::all_of(rest.begin(), rest.end(), [](char16_t unit) { return unit >= u'\u3041' && unit <= u'\u3096'; });
  return kanaOnly ? k : 0;
}

}  // namespace

void readGivenNamesAfterFamilyNames(std::vector<Morpheme>& analysis, const CompoundDictionary& names) {
  if (names.size() == 0) return;
  // Built anew only once a name is found: most analyses hold none.
  std::vector<Morpheme> result;
  std::size_t copied = 0;  // the words of `analysis` before this are in `result`
  std::u16string name;
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    const Morpheme& family = analysis[i];
    if (family.wordClass != WordClass::FamilyName || family.userWord || family.surface.empty() ||
        !isKanji(family.surface.back())) {
      continue;
    }
    for (std::size_t length = 3; length >= 2; --length) {
      const std::size_t end = givenNameEnd(analysis, i, length, name);
      if (end == 0) continue;
      const std::vector<std::u16string_view> readings = names.readingsOf(name);
      if (readings.size() != 1) continue;
      // The family name and the words before it, the given name, then the kana after it.
      if (result.empty()) result.reserve(analysis.size() + 1);
      for (std::size_t w = copied; w <= i; ++w) result.push_back(std::move(analysis[w]));
      std::u16string rest;
      for (std::size_t w = i + 1; w < end; ++w) rest += analysis[w].surface;
      rest.erase(0, length);
      Morpheme given;
      given.surface = name;
      given.reading.assign(readings.front());
      given.wordClass = WordClass::ProperNoun;
      result.push_back(std::move(given));
      if (!rest.empty()) {
        Morpheme kana;
        kana.reading = toKatakana(rest);
        kana.surface = std::move(rest);
        result.push_back(std::move(kana));
      }
      copied = end;
      i = end - 1;
      break;
    }
  }
  if (copied == 0) return;
  for (std::size_t w = copied; w < analysis.size(); ++w) result.push_back(std::move(analysis[w]));
  analysis = std::move(result);
}

}  // namespace orvanta::platform
