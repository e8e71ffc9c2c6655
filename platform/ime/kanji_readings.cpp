#include "platform/ime/kanji_readings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace orvanta::platform {
namespace {

struct KanjiReadings {
  char32_t kanji;
  std::u16string_view sound;
  std::u16string_view natives;  // each ended by "/"
};

constexpr KanjiReadings kReadings[] = {
#include "kanji_readings.inc"
    {0x10FFFF, u"", u""},  // ends the table, which is empty without KANJIDIC2; no kanji is U+10FFFF
};

// The entry of each kanji of the basic plane by its code, found at once: the analysis asks for
// kanji again and again. Those of the other planes are looked for in the sorted table.
const KanjiReadings* find(char32_t kanji) {
  static constexpr std::uint16_t kNone = UINT16_MAX;
  static const std::vector<std::uint16_t> basicPlane = [] {
    std::vector<std::uint16_t> index(0x10000, kNone);
    for (std::size_t i = 0; i + 1 < std::size(kReadings); ++i) {
      if (kReadings[i].kanji < 0x10000) index[kReadings[i].kanji] = static_cast<std::uint16_t>(i);
    }
    return index;
  }();
  if (kanji < 0x10000) return basicPlane[kanji] == kNone ? nullptr : &kReadings[basicPlane[kanji]];
  const auto found = std::lower_bound(std::begin(kReadings), std::end(kReadings), kanji,
                                      [](const KanjiReadings& entry, char32_t k) { return entry.kanji < k; });
  return found != std::end(kReadings) && found->kanji == kanji && kanji != 0x10FFFF ? found : nullptr;
}

}  // namespace

std::u16string_view kanjiSoundReading(char32_t kanji) {
  const KanjiReadings* entry = find(kanji);
  return entry != nullptr ? entry->sound : std::u16string_view();
}

std::vector<std::u16string_view> kanjiNativeReadings(char32_t kanji) {
  std::vector<std::u16string_view> readings;
  const KanjiReadings* entry = find(kanji);
  if (entry == nullptr) return readings;
  const std::u16string_view all = entry->natives;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t slash = all.find(u'/', at);
    readings.push_back(all.substr(at, slash - at));
    at = slash + 1;
  }
  return readings;
}

}  // namespace orvanta::platform
