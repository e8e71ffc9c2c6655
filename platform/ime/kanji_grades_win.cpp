// The Windows build carries the grades of the 2,136 jōyō kanji, generated from KANJIDIC2 (EDRDG,
// CC BY-SA 4.0) at build time by generator/make_kanji_grades.py.
#include "platform/ime/kanji_grades.h"

namespace orvanta::platform {
namespace {

constexpr BuiltInGrade kGrades[] = {
#include "kanji_grades.inc"
};

}  // namespace

std::span<const BuiltInGrade> builtInKanjiGrades() { return kGrades; }

}  // namespace orvanta::platform
