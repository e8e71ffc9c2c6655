// The school grades of the kanji that the program carries itself, where no KANJIDIC2 is installed
// to be read (the Windows build): a table generated from KANJIDIC2 at build time. Empty where the
// grades are read from the installed KANJIDIC2.
#pragma once

#include <cstdint>
#include <span>

namespace orvanta::platform {

struct BuiltInGrade {
  char32_t kanji;
  std::uint8_t grade;  // KANJIDIC2's: 1 to 6 the school grade, 8 the rest of the jōyō kanji
};

std::span<const BuiltInGrade> builtInKanjiGrades();

}  // namespace orvanta::platform
