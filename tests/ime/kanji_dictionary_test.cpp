// The dictionary of single kanji over Debian's KANJIDIC2 (kanjidic-xml) and Unicode's data
// (unicode-data): the standard forms of variant kanji, and the grades.
#include "platform/ime/kanji_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvanta::platform {
namespace {

// Each source gives its part: KANJIDIC2 the variants of names it lists (德, 瀨, 濵), the canonical
// forms the compatibility ideographs (神 of U+FA19), and Unihan what KANJIDIC2 lacks: 髙, which
// it does not hold, and 﨑, for which it names no variant.
TEST(KanjiDictionaryTest, VariantsOfNamesHaveTheirStandardForms) {
  const KanjiDictionary& dictionary = KanjiDictionary::shared();
  ASSERT_TRUE(dictionary.missingFiles().empty()) << dictionary.missingFiles().front();
  struct Case {
    char32_t kanji;
    std::optional<char32_t> standard;
  };
  const Case cases[] = {
      {U'髙', U'高'},
      {U'﨑', U'崎'},
      {U'德', U'徳'},
      {U'瀨', U'瀬'},
      {U'濵', U'浜'},
      {U'栁', U'柳'},
      {U'\uFA19', U'神'},
      {U'高', std::nullopt},  // a kanji of JIS X 0208 is its own
                              // standard form
      {U'昱', std::nullopt},  // a kanji of the extensions that is no variant
      {U'𠮷', std::nullopt},  // outside code page 932: no source names a JIS X 0208 form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dictionary.standardFormOf(c.kanji), c.standard) << static_cast<std::uint32_t>(c.kanji);
  }
}

TEST(KanjiDictionaryTest, GradesComeFromKanjidic2) {
  const KanjiDictionary& dictionary = KanjiDictionary::shared();
  struct Case {
    char32_t kanji;
    int grade;
  };
  const Case cases[] = {{U'一', 1}, {U'高', 2}, {U'徳', 4}, {U'瀬', 8}, {U'髙', 0}};
  for (const auto& c : cases)
    EXPECT_EQ(dictionary.gradeOf(c.kanji), c.grade) << static_cast<std::uint32_t>(c.kanji);
}

// The grades are the 2020 allocation of kanji to the grades of elementary school (1,026 kanji, the
// prefectures' kanji among them: 茨 岡 阪 埼 in grade 4), and with grade 8 they are the 2,136 jōyō
// kanji, which every scope of the automatic run relies on.
TEST(KanjiDictionaryTest, GradesAreThe2020AllocationAndTheJoyoList) {
  const KanjiDictionary& dictionary = KanjiDictionary::shared();
  ASSERT_TRUE(dictionary.hasGrades());
  int elementary = 0;
  int secondary = 0;
  for (char32_t kanji = 0x3400; kanji <= 0x2FFFF; ++kanji) {
    const int grade = dictionary.gradeOf(kanji);
    elementary += grade >= 1 && grade <= 6 ? 1 : 0;
    secondary += grade == 8 ? 1 : 0;
  }
  EXPECT_EQ(elementary, 1026);
  EXPECT_EQ(elementary + secondary, 2136);
  for (const char32_t kanji : {U'茨', U'岡', U'阪', U'埼'}) EXPECT_EQ(dictionary.gradeOf(kanji), 4);
}

TEST(KanjiDictionaryTest, MissingFilesAreNamedAndReadNothing) {
  const KanjiDictionary dictionary({"/nonexistent/kanjidic2.xml.gz", "/nonexistent/Unihan_Variants.txt.bz2",
                                    "/nonexistent/UnicodeData.txt"});
  EXPECT_EQ(dictionary.missingFiles(),
            (std::vector<std::string>{"/nonexistent/kanjidic2.xml.gz", "/nonexistent/UnicodeData.txt",
                                      "/nonexistent/Unihan_Variants.txt.bz2"}));
  EXPECT_EQ(dictionary.standardFormOf(U'髙'), std::nullopt);
  EXPECT_EQ(dictionary.gradeOf(U'高'), 0);
  EXPECT_FALSE(dictionary.hasGrades());
}

// A KANJIDIC2 cut short (a download or a copy that stopped) is a file that could not be read, not
// a dictionary that ends early: the kanji after the cut would have no grade and no standard form.
TEST(KanjiDictionaryTest, ACompressedFileCutShortIsNamedAsMissing) {
  const std::string whole = KanjiDictionary::debianSources().kanjidic2;
  std::ifstream in(whole, std::ios::binary);
  ASSERT_TRUE(in) << whole << " (kanjidic-xml) is not installed";
  std::string start(700'000, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  const std::string cut = (std::filesystem::path(testing::TempDir()) / "kanjidic2-cut.xml.gz").string();
  std::ofstream(cut, std::ios::binary) << start;
  const KanjiDictionary dictionary({cut, "", ""});
  EXPECT_EQ(dictionary.missingFiles(), std::vector<std::string>{cut});
}

}  // namespace
}  // namespace orvanta::platform
