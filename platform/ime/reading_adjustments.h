// Corrections applied to the readings of every analysis that MeCab gives, before anyone sees them.
#pragma once

#include <vector>

#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {

// Returns `analysis` with its readings corrected where the dictionary's reading is not the one that
// ruby needs.
std::vector<Morpheme> adjustReadings(std::vector<Morpheme> analysis);

}  // namespace orvanta::platform
