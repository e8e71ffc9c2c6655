// Reading KANJIDIC2 (gzip'd XML), Unihan's variants (bzip2'd text) and UnicodeData.txt, keeping
// only what the readings need: the standard forms of the kanji outside JIS X 0208, and the grades.
#include "platform/ime/kanji_dictionary.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

#include "platform/ime/compressed_file.h"
#include "platform/ime/kanji_grades.h"
#include "platform/locale/cp932.h"

namespace orvanta::platform {
namespace {

constexpr const char* kKanjidic2 = "/usr/share/edict/kanjidic2.xml.gz";
constexpr const char* kUnicodeFolder = "/usr/share/unicode";

// The code point of the UTF-8 text `text` when it is exactly one character, else 0.
char32_t singleCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  const auto first = static_cast<unsigned char>(text[0]);
  const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (text.size() != length) return 0;
  char32_t c = length == 1 ? first : first & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  return c;
}

char32_t hexCodePoint(std::string_view hex) {
  char32_t value = 0;
  for (const char c : hex) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0 || value > 0x10FFFF) return 0;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// The character of JIS X 0208 at plane-row-cell "1-25-66", through code page 932, which holds it.
char32_t jisX0208At(std::string_view kuten) {
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (const char c : kuten) {
    if (c == '-') {
      if (++part > 2) return 0;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
    } else {
      return 0;
    }
  }
  const int row = parts[1];
  const int cell = parts[2];
  if (part != 2 || parts[0] != 1 || row < 1 || row > 94 || cell < 1 || cell > 94) return 0;
  const int lead = (row - 1) / 2 + (row <= 62 ? 0x81 : 0xC1);
  const int trail = row % 2 == 1 ? cell + (cell <= 63 ? 0x3F : 0x40) : cell + 0x9E;
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  const std::u16string decoded = fromCp932(std::string_view(bytes, 2));
  return decoded.size() == 1 ? decoded.front() : 0;
}

// The text of the first element that starts with `open` in `xml`, up to the next '<'; empty if
// there is none.
std::string_view elementText(std::string_view xml, std::string_view open) {
  const std::size_t at = xml.find(open);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + open.size();
  const std::size_t end = xml.find('<', start);
  return end == std::string_view::npos ? std::string_view() : xml.substr(start, end - start);
}

}  // namespace

bool KanjiDictionary::isJisX0208Kanji(char32_t kanji) {
  if (kanji > 0xFFFF) return false;
  const std::uint16_t code = cp932CodeOf(static_cast<char16_t>(kanji));
  return code >= 0x889F && code <= 0xEAA4;
}

KanjiDictionary::Sources KanjiDictionary::debianSources() {
  Sources sources{kKanjidic2, std::string(kUnicodeFolder) + "/Unihan_Variants.txt.bz2",
                  std::string(kUnicodeFolder) + "/UnicodeData.txt"};
  if (const char* chosen = std::getenv("ORVANTA_KANJIDIC2")) sources.kanjidic2 = chosen;
  if (const char* folder = std::getenv("ORVANTA_UNICODE_DATA")) {
    const std::string base(folder);
    sources.unihanVariants = base.empty() ? "" : base + "/Unihan_Variants.txt.bz2";
    sources.unicodeData = base.empty() ? "" : base + "/UnicodeData.txt";
  }
  return sources;
}

namespace {
std::once_flag sharedLoaded;
// Read without the once flag by sharedIfLoaded, from any thread.
std::atomic<const KanjiDictionary*> sharedDictionary{nullptr};
}  // namespace

const KanjiDictionary& KanjiDictionary::shared() {
  // Kept for the life of the process.
  std::call_once(sharedLoaded, [] { sharedDictionary = new KanjiDictionary(debianSources()); });
  return *sharedDictionary.load();
}

const KanjiDictionary* KanjiDictionary::sharedIfLoaded() { return sharedDictionary.load(); }

const KanjiDictionary& KanjiDictionary::sharedGrades() {
  static std::once_flag gradesLoaded;
  static const KanjiDictionary* grades = nullptr;
  std::call_once(gradesLoaded, [] {
    if (const KanjiDictionary* whole = sharedIfLoaded()) {
      grades = whole;
      return;
    }
    Sources sources = debianSources();
    sources.unihanVariants.clear();
    sources.unicodeData.clear();
    grades = new KanjiDictionary(sources);  // kept for the life of the process
  });
  return *grades;
}

KanjiDictionary::KanjiDictionary(const Sources& sources) : kanjidic2_(sources.kanjidic2) {
  // KANJIDIC2 first: its variants are the Japanese ones. The canonical forms and Unihan fill in
  // only the kanji that it leaves without one.
  if (!sources.kanjidic2.empty() && !readKanjidic2(sources.kanjidic2)) missing_.push_back(sources.kanjidic2);
  // Where no KANJIDIC2 is installed, the grades that the program carries (Windows).
  if (grades_.empty()) {
    for (const BuiltInGrade& entry : builtInKanjiGrades()) grades_[entry.kanji] = entry.grade;
  }
  if (!sources.unicodeData.empty() && !readUnicodeData(sources.unicodeData))
    missing_.push_back(sources.unicodeData);
  if (!sources.unihanVariants.empty() && !readUnihanVariants(sources.unihanVariants)) {
    missing_.push_back(sources.unihanVariants);
  }
}

bool KanjiDictionary::readKanjidic2(const std::string& path) {
  // Read a part at a time (the XML is 15 MB): each whole <character> element is taken as soon as it
  // is in, into tables of its own that replace the dictionary's only when the file read whole.
  KanjiDictionary read;
  std::string pending;
  constexpr std::string_view kOpen = "<character>";
  constexpr std::string_view kClose = "</character>";
  const auto takeCharacters = [&](std::string_view part) {
    pending.append(part);
    const std::string_view xml(pending);
    std::size_t taken = 0;
    for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at)) {
      const std::size_t end = xml.find(kClose, at);
      if (end == std::string_view::npos) break;
      read.takeCharacter(xml.substr(at, end - at));
      at = end;
      taken = end + kClose.size();
    }
    pending.erase(0, taken);
  };
  if (!readGzipFileInParts(path, takeCharacters)) return false;
  grades_ = std::move(read.grades_);
  for (const auto& [kanji, form] : read.standardForms_) standardForms_.emplace(kanji, form);
  return true;
}

void KanjiDictionary::takeCharacter(std::string_view character) {
  // Each search stays inside the one character's element.
  const char32_t kanji = singleCodePoint(elementText(character, "<literal>"));
  if (kanji == 0) return;
  const std::string_view grade = elementText(character, "<grade>");
  if (!grade.empty()) grades_[kanji] = static_cast<std::uint8_t>(std::atoi(std::string(grade).c_str()));
  if (isJisX0208Kanji(kanji)) return;
  // <variant var_type="jis208">1-25-66</variant>, <variant var_type="ucs">9AD8</variant>: the
  // first that names a kanji of JIS X 0208.
  constexpr std::string_view kVariant = "<variant var_type=\"";
  for (std::size_t open = character.find(kVariant); open != std::string_view::npos;
       open = character.find(kVariant, open + 1)) {
    const std::size_t typeStart = open + kVariant.size();
    const std::size_t typeEnd = character.find('"', typeStart);
    const std::size_t valueStart = character.find('>', typeStart);
    const std::size_t valueEnd = character.find('<', typeStart);
    if (typeEnd == std::string_view::npos || valueStart == std::string_view::npos ||
        valueEnd == std::string_view::npos || valueStart > valueEnd) {
      break;
    }
    const std::string_view type = character.substr(typeStart, typeEnd - typeStart);
    const std::string_view value = character.substr(valueStart + 1, valueEnd - valueStart - 1);
    const char32_t variant = type == "jis208" ? jisX0208At(value) : type == "ucs" ? hexCodePoint(value) : 0;
    if (variant != 0 && isJisX0208Kanji(variant)) {
      standardForms_.emplace(kanji, variant);
      break;
    }
  }
}

bool KanjiDictionary::readUnicodeData(const std::string& path) {
  // "FA19;CJK COMPATIBILITY IDEOGRAPH-FA19;Lo;0;L;795E;;;;N;;;;;": the sixth field is the canonical
  // decomposition, a single unified ideograph for each compatibility ideograph.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(";CJK COMPATIBILITY IDEOGRAPH-") == std::string::npos) continue;
    std::size_t fieldStart = 0;
    std::string_view fields[6];
    for (int field = 0; field < 6; ++field) {
      const std::size_t semicolon = line.find(';', fieldStart);
      if (semicolon == std::string::npos) break;
      fields[field] = std::string_view(line).substr(fieldStart, semicolon - fieldStart);
      fieldStart = semicolon + 1;
    }
    const char32_t kanji = hexCodePoint(fields[0]);
    const char32_t canonical = hexCodePoint(fields[5]);
    if (kanji != 0 && canonical != 0 && !isJisX0208Kanji(kanji) && isJisX0208Kanji(canonical)) {
      standardForms_.emplace(kanji, canonical);
    }
  }
  return true;
}

bool KanjiDictionary::readUnihanVariants(const std::string& path) {
  const std::optional<std::string> file = readBzip2File(path);
  if (!file) return false;
  // "U+FA11<TAB>kSemanticVariant<TAB>U+37E2 U+57FC U+5D0E<kMorohashi:Z ...": the candidates in JIS
  // X 0208 of each kanji that has no standard form yet, gathered before one is chosen.
  struct Candidates {
    char32_t zVariant = 0;
    char32_t sameCharacter = 0;  // a semantic variant that a source marks as a z-variant (":Z")
    std::vector<char32_t> semantic;
  };
  std::unordered_map<char32_t, Candidates> candidates;
  const std::string_view text(*file);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("U+")) continue;
    const std::size_t tab = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab + 1);
    if (tab == std::string_view::npos || tab2 == std::string_view::npos) continue;
    const char32_t kanji = hexCodePoint(line.substr(2, tab - 2));
    if (kanji == 0 || isJisX0208Kanji(kanji) || standardForms_.count(kanji) != 0) continue;
    const std::string_view field = line.substr(tab + 1, tab2 - tab - 1);
    const bool z = field == "kZVariant";
    if (!z && field != "kSemanticVariant" && field != "kSpecializedSemanticVariant") continue;
    Candidates& found = candidates[kanji];
    std::string_view values = line.substr(tab2 + 1);
    while (!values.empty()) {
      const std::size_t space = values.find(' ');
      const std::string_view value = values.substr(0, space);
      values = space == std::string_view::npos ? std::string_view() : values.substr(space + 1);
      if (!value.starts_with("U+")) continue;
      const std::size_t angle = value.find('<');
      const char32_t variant =
          hexCodePoint(value.substr(2, angle == std::string_view::npos ? value.npos : angle - 2));
      if (variant == 0 || !isJisX0208Kanji(variant)) continue;
      const bool sameCharacter =
          angle != std::string_view::npos && value.find(":Z", angle) != std::string_view::npos;
      if (z && found.zVariant == 0) found.zVariant = variant;
      if (!z && sameCharacter && found.sameCharacter == 0) found.sameCharacter = variant;
      if (!z && std::find(found.semantic.begin(), found.semantic.end(), variant) == found.semantic.end()) {
        found.semantic.push_back(variant);
      }
    }
  }
  for (const auto& [kanji, found] : candidates) {
    const char32_t chosen = found.zVariant != 0          ? found.zVariant
                            : found.sameCharacter != 0   ? found.sameCharacter
                            : found.semantic.size() == 1 ? found.semantic.front()
                                                         : 0;
    if (chosen != 0) standardForms_.emplace(kanji, chosen);
  }
  return true;
}

std::optional<char32_t> KanjiDictionary::standardFormOf(char32_t kanji) const {
  const auto found = standardForms_.find(kanji);
  if (found == standardForms_.end()) return std::nullopt;
  return found->second;
}

int KanjiDictionary::gradeOf(char32_t kanji) const {
  const auto found = grades_.find(kanji);
  return found == grades_.end() ? 0 : found->second;
}

}  // namespace orvanta::platform
