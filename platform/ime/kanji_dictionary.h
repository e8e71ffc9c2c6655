// What the dictionaries of single kanji tell: the standard form through which a variant kanji of a
// name is read (髙 → 高, 﨑 → 崎, 德 → 徳, 瀨 → 瀬) and the school grade of a kanji. Read where
// Debian installs them: KANJIDIC2 (kanjidic-xml; EDRDG licence, CC BY-SA 4.0), and Unicode's
// Unihan variants and the canonical forms of the compatibility ideographs (unicode-data; Unicode
// licence).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvanta::platform {

class KanjiDictionary {
 public:
  // The files read, by default where Debian installs them. An empty path reads nothing.
  struct Sources {
    std::string kanjidic2;       // kanjidic2.xml.gz
    std::string unihanVariants;  // Unihan_Variants.txt.bz2
    std::string unicodeData;     // UnicodeData.txt
  };
  // Debian's paths; $ORVANTA_KANJIDIC2 names another KANJIDIC2 and $ORVANTA_UNICODE_DATA another
  // folder of Unicode's files (an empty value: none).
  static Sources debianSources();

  // The dictionary of this process, read on first use (a tenth of a second: KANJIDIC2 is 15 MB of
  // XML) from debianSources().
  static const KanjiDictionary& shared();
  // The shared dictionary when something has used it, else null.
  static const KanjiDictionary* sharedIfLoaded();
  // The grades alone, read on first use from debianSources()' KANJIDIC2 only (a tenth of a second
  // less than the whole dictionary): the shared dictionary when it is loaded already, else a
  // dictionary of this process without the standard forms.
  static const KanjiDictionary& sharedGrades();

  KanjiDictionary() = default;
  // Reads the sources; a file that is missing or cannot be read adds nothing and is named in
  // missingFiles().
  explicit KanjiDictionary(const Sources& sources);

  // The kanji of JIS X 0208 (the kanji rows of code page 932, which the readings' dictionaries
  // know) through which `kanji` is read: the first that KANJIDIC2 lists among its variants, else
  // the canonical form of a compatibility ideograph, else a variant that Unihan names (a z-variant,
  // a semantic variant that a source calls the same character, or the only semantic variant in
  // JIS X 0208). Nothing for a kanji of JIS X 0208 itself, or when no source names one.
  std::optional<char32_t> standardFormOf(char32_t kanji) const;
  // KANJIDIC2's grade of `kanji`: 1 to 6 the grade of elementary school that teaches it, 8 the
  // rest of the jōyō kanji, 9 and 10 the kanji for names; 0 when it has none.
  int gradeOf(char32_t kanji) const;
  // Whether the grades were read: KANJIDIC2 was found and holds them.
  bool hasGrades() const { return !grades_.empty(); }
  // The KANJIDIC2 file that was read, or was looked for.
  const std::string& kanjidic2Path() const { return kanjidic2_; }

  // The sources that could not be read.
  const std::vector<std::string>& missingFiles() const { return missing_; }

  // Whether `kanji` is one of the kanji of JIS X 0208.
  static bool isJisX0208Kanji(char32_t kanji);

 private:
  bool readKanjidic2(const std::string& path);
  void takeCharacter(std::string_view character);
  bool readUnihanVariants(const std::string& path);
  bool readUnicodeData(const std::string& path);

  std::unordered_map<char32_t, char32_t> standardForms_;
  std::unordered_map<char32_t, std::uint8_t> grades_;
  std::vector<std::string> missing_;
  std::string kanjidic2_;
};

}  // namespace orvanta::platform
