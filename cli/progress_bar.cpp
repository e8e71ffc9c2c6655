// The progress bar on a terminal.
#include "cli/progress_bar.h"

#include <string>

namespace orvanta::cli {
namespace {

// The clock is read every so many characters, and the bar redrawn at most this often.
constexpr std::int64_t kCheckEvery = 4096;
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::FILE* terminal, bool enabled) : terminal_(terminal), enabled_(enabled) {}

ProgressBar::~ProgressBar() {
  if (drawn_) {
    std::fputs("\r\x1b[K", terminal_);
    std::fflush(terminal_);
  }
}

void ProgressBar::setTotal(std::int64_t total) {
  total_ = total;
  enabled_ = enabled_ && total >= kLongText;
  start_ = lastDraw_ = std::chrono::steady_clock::now();
  if (enabled_) draw(0);
}

void ProgressBar::setPosition(std::int64_t position) {
  if (!enabled_ || position < nextCheck_) return;
  nextCheck_ = position + kCheckEvery;
  if (std::chrono::steady_clock::now() - lastDraw_ >= kRedraw) draw(position);
}

void ProgressBar::finish() {
  if (!enabled_) return;
  draw(total_);
  std::fputs("\r\x1b[K", terminal_);
  std::fflush(terminal_);
  drawn_ = false;
  enabled_ = false;
}

void ProgressBar::draw(std::int64_t position) {
  const auto now = std::chrono::steady_clock::now();
  lastDraw_ = now;
  const int percent = total_ > 0 ? static_cast<int>(position * 100 / total_) : 100;
  const int filled = percent * kWidth / 100;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  char rate[48] = "";
  // A rate over the first moments says little; once the whole text is done, it is the run's own.
  if (seconds > 0.05 || (position == total_ && seconds > 0)) {
    const double perSecond = static_cast<double>(position) / seconds;
    if (perSecond >= 1e6) {
      std::snprintf(rate, sizeof rate, "%.1f M characters/s", perSecond / 1e6);
    } else {
      std::snprintf(rate, sizeof rate, "%.0f k characters/s", perSecond / 1e3);
    }
  }
  std::fprintf(terminal_, "\r[%s] %3d%%  %s\x1b[K", bar.c_str(), percent, rate);
  std::fflush(terminal_);
  drawn_ = true;
}

}  // namespace orvanta::cli
