// Linux reads the grades from the KANJIDIC2 that Debian installs: nothing is carried.
#include "platform/ime/kanji_grades.h"

namespace orvanta::platform {

std::span<const BuiltInGrade> builtInKanjiGrades() { return {}; }

}  // namespace orvanta::platform
