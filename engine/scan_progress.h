// The progress sink that the caller hands to the scanner.
#pragma once

#include <cstdint>

namespace orvanta::engine {

class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // Once, before the first character: the number of characters (UTF-16 units) of the text.
  virtual void setTotal(std::int64_t total) = 0;
  // At the start of each character, with its 1-based position.
  virtual void setPosition(std::int64_t position) = 0;
};

// A sink for callers that do not show progress.
class NoProgress final : public ScanProgress {
 public:
  void setTotal(std::int64_t) override {}
  void setPosition(std::int64_t) override {}
};

}  // namespace orvanta::engine
