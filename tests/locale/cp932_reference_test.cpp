// The whole code page 932 table against Windows' own conversion, as listed in the shared
// reference files: every BMP character encoded, every one- and two-byte sequence decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/locale/cp932.h"

namespace orvanta::platform {
namespace {

// The directory comes in as a macro at build time; SetUp below skips every test in this file when
// either table is missing from it.
const std::filesystem::path kReferenceDir = ORVANTA_REFERENCE_DIR;

// Reads lines "HEX HEX" into a map, skipping comments.
std::map<std::uint32_t, std::uint32_t> readPairs(const std::filesystem::path& path) {
  // A key listed twice keeps the value from its last line.
  std::map<std::uint32_t, std::uint32_t> pairs;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // Only a '#' in the first column marks a comment; a line with a single field makes std::stoul
    // throw, which fails the test instead of skipping the line.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string left, right;
    fields >> left >> right;
    pairs[static_cast<std::uint32_t>(std::stoul(left, nullptr, 16))] =
        static_cast<std::uint32_t>(std::stoul(right, nullptr, 16));
  }
  return pairs;
}

// Codes up to 0xFF give one byte and larger codes give lead then trail, e.g. 0x82A0 gives
// "\x82\xA0"; code 0 gives a single NUL byte.
std::string bytesOf(std::uint32_t code) {
  std::string out;
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
  return out;
}

class Cp932ReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kReferenceDir / "cp932-encode.txt") ||
        !std::filesystem::exists(kReferenceDir / "cp932-decode.txt")) {
      GTEST_SKIP() << "no reference tables in " << kReferenceDir;
    }
  }
};

TEST_F(Cp932ReferenceTest, EncodesEveryBmpCharacterAsWindows) {
  const auto reference = readPairs(kReferenceDir / "cp932-encode.txt");
  // A truncated or empty table would otherwise turn almost every expectation into 0 and report
  // thousands of false mismatches.
  ASSERT_GT(reference.size(), 9000u);
  int mismatches = 0;
  // The counter is 32-bit so that c <= 0xFFFF can become false and end the loop.
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto found = reference.find(c);
    const std::uint32_t expected = found == reference.end() ? 0 : found->second;
    const std::uint16_t actual = cp932CodeOf(static_cast<char16_t>(c));
    // Every mismatch is counted but only the first 20 are printed, to keep a broken table from
    // flooding the log.
    if (actual != expected && ++mismatches <= 20) {
      ADD_FAILURE() << std::hex << std::uppercase << "U+" << c << ": expected " << expected << ", got "
                    << actual;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Cp932ReferenceTest, DecodesEverySequenceAsWindows) {
  const auto reference = readPairs(kReferenceDir / "cp932-decode.txt");
  ASSERT_GT(reference.size(), 9000u);
  int mismatches = 0;
  std::size_t decodable = 0;
  // A sequence that does not decode is shown as code point 0xFFFFFFFF.
  auto check = [&](std::uint32_t code) {
    const auto found = reference.find(code);
    const std::uint32_t expected = found == reference.end() ? 0xFFFFFFFFu : found->second;
    const auto result = fromCp932Strict(bytesOf(code));
    // A sequence counts as decoded only with no error and exactly one UTF-16 unit.
    const bool decodes = !result.errorOffset && result.text.size() == 1;
    const std::uint32_t actual = decodes ? result.text[0] : 0xFFFFFFFFu;
    if (decodes) ++decodable;
    if (actual != expected && ++mismatches <= 20) {
      ADD_FAILURE() << std::hex << std::uppercase << code << ": expected " << expected << ", got " << actual;
    }
  };
  for (std::uint32_t single = 0; single <= 0xFF; ++single) {
    // A lead byte alone is an incomplete sequence, so only non-lead bytes, including 0xA0 to 0xDF,
    // are tried singly.
    const bool lead = (single >= 0x81 && single <= 0x9F) || (single >= 0xE0 && single <= 0xFC);
    if (!lead) check(single);
  }
  for (std::uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    // Bytes 0xA0 to 0xDF stand alone and never lead a pair.
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail != 0x7F) check(lead * 256 + trail);
    }
  }
  EXPECT_EQ(mismatches, 0);
  // With no mismatches, each decodable code matched its reference entry, so equal counts mean no
  // reference entry lies outside the loops above.
  EXPECT_EQ(decodable, reference.size()) << "the reference lists sequences outside the ranges checked";
}

}  // namespace
}  // namespace orvanta::platform
