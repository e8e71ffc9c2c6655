// W-form CANDIDATELIST to A form, byte for byte as ImmGetConversionListA lays it out.
#include "platform/ime/candidate_list_conversion.h"

#include <algorithm>
#include <string>

#include "platform/ime/input_method_api.h"
#include "platform/locale/cp932.h"

namespace orvanta::platform {

namespace {

constexpr std::size_t kSizeAt = 0;
constexpr std::size_t kCountAt = 8;

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The UTF-16 candidate that starts at byte `at`, up to its NUL or the end of the bytes.
std::u16string candidateAt(std::span<const std::uint8_t> listW, std::size_t at) {
  std::u16string text;
  for (std::size_t i = at; i + 1 < listW.size(); i += 2) {
    const auto unit = static_cast<char16_t>(listW[i] | listW[i + 1] << 8);
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return text;
}

}  // namespace

std::vector<std::uint8_t> candidateListWToA(std::span<const std::uint8_t> listW) {
  if (listW.size() < kCandidateListHeaderBytes) return {};
  const std::uint32_t count = read32(listW, kCountAt);
  // An offset array that cannot fit in the bytes given names candidates that are not there.
  if (count > (listW.size() - kCandidateListHeaderBytes) / 4) return {};

  std::vector<std::uint8_t> listA(listW.begin(), listW.begin() + kCandidateListHeaderBytes);
  listA.resize(kCandidateListHeaderBytes + 4 * static_cast<std::size_t>(count), 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t offsetAt = kCandidateListHeaderBytes + 4 * static_cast<std::size_t>(i);
    const std::uint32_t offsetW = read32(listW, offsetAt);
    write32(listA, offsetAt, static_cast<std::uint32_t>(listA.size()));
    const std::string candidate = toCp932(candidateAt(listW, offsetW));
    listA.insert(listA.end(), candidate.begin(), candidate.end());
    listA.push_back(0);
  }
  write32(listA, kSizeAt, static_cast<std::uint32_t>(listA.size()));
  return listA;
}

}  // namespace orvanta::platform
