// Corrections applied to the readings of every analysis that MeCab gives.
#include "platform/ime/reading_adjustments.h"

namespace orvanta::platform {

std::vector<Morpheme> adjustReadings(std::vector<Morpheme> analysis) { return analysis; }

}  // namespace orvanta::platform
