// The per-run readings of a long text looked up ahead, on several threads at once: the scanner asks
// for each kanji run (with its okurigana) alone, and the reading of one never depends on another,
// so the runs a scan will ask for are found first and read side by side, a block of the text at a
// time; the scan then takes them in its order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/reading_source.h"

namespace orvanta::reading {

// Makes a reading source that answers as another does, for a thread of its own; it owns what it
// asks. Null when none can be made.
using ReadingSourceMaker = std::function<std::unique_ptr<engine::ReadingSource>()>;

class PrefetchedReadings final : public engine::ReadingSource {
 public:
  // `sources` give the same reading of the same text, each asked by one thread at a time (the
  // first by the caller's, which also answers a request that does not come from scanning `text`).
  // `text` is scanned with the extended kanji classes when `extendedKanji` is set, and must
  // outlive this source.
  PrefetchedReadings(std::u16string_view text, bool extendedKanji, std::vector<engine::ReadingSource*> sources);

  std::u16string reading(std::u16string_view text) override;

  // A block ends at the first line end or sentence mark after this many units, where the scanner
  // starts afresh.
  static constexpr std::size_t kBlockUnits = 1 << 16;

 private:
  // Looks up the runs of the next block; false at the end of the text.
  bool readNextBlock();

  std::u16string_view text_;
  bool extendedKanji_;
  std::vector<engine::ReadingSource*> sources_;
  std::size_t next_ = 0;  // where the next block starts
  std::unordered_map<std::u16string, std::u16string> readings_;  // of the runs read so far
};

}  // namespace orvanta::reading
