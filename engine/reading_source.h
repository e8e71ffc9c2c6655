// Where the scanner gets the reading of a kanji run (with its okurigana, when it has any).
#pragma once

#include <string>
#include <string_view>

namespace orvanta::engine {

class ReadingSource {
 public:
  virtual ~ReadingSource() = default;
  // The reading of `text` in full-width hiragana; the empty string when there is none.
  virtual std::u16string reading(std::u16string_view text) = 0;
};

}  // namespace orvanta::engine
