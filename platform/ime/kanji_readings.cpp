#include "platform/ime/kanji_readings.h"

#include <algorithm>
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

const KanjiReadings* find(char32_t kanji) {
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
