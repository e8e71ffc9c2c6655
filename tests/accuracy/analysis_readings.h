// What the tests of the reading adjustments and of the compound dictionary compare: the reading of
// a whole analysis, and tables of texts with the reading the analyzer must give each.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

// The readings of an analysis' words, in order.
inline std::u16string readingOf(const std::vector<Morpheme>& analysis) {
  std::u16string reading;
  for (const auto& morpheme : analysis) reading += morpheme.reading;
  return reading;
}

struct TextReading {
  std::u16string_view text, reading;
};

// Each text, parsed by `analyzer`, reads as its table says (compared in UTF-8, naming the text).
inline void expectReadings(MecabAnalyzer& analyzer, std::span<const TextReading> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(utf16ToUtf8(readingOf(analyzer.parse(c.text))), utf16ToUtf8(c.reading)) << utf16ToUtf8(c.text);
  }
}

}  // namespace orvanta::platform
