// The progress of a long run on standard error, for a user watching a terminal: a bar with the
// percentage done and the throughput. Nothing is written for short texts or when standard error is
// not a terminal, so that logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/scan_progress.h"

namespace orvanta::cli {

class ProgressBar final : public engine::ScanProgress {
 public:
  // Texts of fewer characters than this finish before a bar is worth drawing.
  static constexpr std::int64_t kLongText = 1 << 18;

  // Draws on `terminal` when `enabled` (standard error is a terminal and no --quiet).
  ProgressBar(std::FILE* terminal, bool enabled);
  ~ProgressBar() override;  // clears the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void setTotal(std::int64_t total) override;
  void setPosition(std::int64_t position) override;
  // Draws 100 % and clears the bar; the run is done.
  void finish();

 private:
  void draw(std::int64_t position);

  std::FILE* terminal_;
  bool enabled_;
  bool drawn_ = false;
  std::int64_t total_ = 0;
  std::int64_t nextCheck_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace orvanta::cli
