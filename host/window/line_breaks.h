// Where a line of Japanese text may break: ICU's line break iterator with the strict Japanese
// rules (the locale "ja@lb=strict"), which keeps small kana, ー, 々, ゝ and closing brackets and
// punctuation off the start of a line and opening brackets off its end, and keeps ―― and …… whole.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace orvanta::host {

class LineBreaks {
 public:
  LineBreaks();
  ~LineBreaks();
  LineBreaks(const LineBreaks&) = delete;
  LineBreaks& operator=(const LineBreaks&) = delete;

  // For one paragraph (no paragraph end inside), whether a line may start at each UTF-16 offset:
  // the result has paragraph.size() + 1 entries; the first and the last are false.
  std::vector<bool> opportunities(std::u16string_view paragraph);

 private:
  struct Impl;  // ICU's iterator, kept out of this header
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::host
