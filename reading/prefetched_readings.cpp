// Per-run readings looked up ahead on several threads.
#include "reading/prefetched_readings.h"

#include <algorithm>
#include <atomic>

#include "engine/ruby_text_writer.h"
#include "engine/scan_progress.h"
#include "engine/scanner.h"
#include "reading/automatic_readings.h"
#include "reading/side_by_side.h"

namespace orvanta::reading {
namespace {

// Keeps each distinct text a scan asks for, in the order first asked; answers nothing.
// Keeps each distinct text a scan asks for that is not known yet, in the order first asked;
// answers nothing.
class RequestRecorder final : public engine::ReadingSource {
 public:
  explicit RequestRecorder(const std::unordered_map<std::u16string, std::u16string>& known) : known_(known) {}
  std::u16string reading(std::u16string_view text) override {
    std::u16string request(text);
    if (!known_.contains(request) && seen_.emplace(request, requests_.size()).second) {
      requests_.push_back(std::move(request));
    }
    return {};
  }
  std::vector<std::u16string>& requests() { return requests_; }

 private:
  const std::unordered_map<std::u16string, std::u16string>& known_;
  std::unordered_map<std::u16string, std::size_t> seen_;
  std::vector<std::u16string> requests_;
};

class NoOutput final : public engine::RubyTextWriter {
 public:
  void plain(std::u16string_view) override {}
  void group(std::u16string_view, std::u16string_view, std::u16string_view) override {}
};

// A unit after which the scanner holds nothing, in both classes of kanji: it ends any run and its
// okurigana and continues none.
bool startsAfresh(char16_t unit) {
  return unit == u'\n' || unit == u'。' || unit == u'、' || unit == u'　' || unit == u' ';
}

// Below this many distinct runs in a block, threads cost more than they save.
constexpr std::size_t kFewestForThreads = 64;

}  // namespace

PrefetchedReadings::PrefetchedReadings(std::u16string_view text, bool extendedKanji,
                                       std::vector<engine::ReadingSource*> sources)
    : text_(text), extendedKanji_(extendedKanji), sources_(std::move(sources)) {}

std::u16string PrefetchedReadings::reading(std::u16string_view text) {
  // The scanner asks in text order: a run that is not among those of this block is in a later one.
  for (;;) {
    if (const auto known = readings_.find(std::u16string(text)); known != readings_.end()) return known->second;
    if (!readNextBlock()) break;
  }
  return sources_.front()->reading(text);
}

bool PrefetchedReadings::readNextBlock() {
  if (next_ >= text_.size()) return false;
  std::size_t end = std::min(text_.size(), next_ + kBlockUnits);
  while (end < text_.size() && !startsAfresh(text_[end - 1])) ++end;
  const std::u16string_view block = text_.substr(next_, end - next_);
  next_ = end;

  // A text asks for the same runs again and again: the readings found are kept for the blocks
  // after, up to the bound on their memory that one thread keeps too.
  if (readings_.size() >= RememberedReadings::kMaxTexts) readings_.clear();
  RequestRecorder recorder(readings_);
  NoOutput none;
  engine::NoProgress progress;
  engine::ScanOptions options;
  options.extendedKanji = extendedKanji_;
  engine::scanText(block, recorder, progress, none, options);
  std::vector<std::u16string>& requests = recorder.requests();

  std::vector<std::u16string> answers(requests.size());
  std::atomic<std::size_t> nextRequest{0};
  const std::size_t threads =
      requests.size() < kFewestForThreads ? 1 : std::min(sources_.size(), requests.size());
  runSideBySide(threads, [&](std::size_t t) {
    try {
      for (std::size_t i = nextRequest++; i < requests.size(); i = nextRequest++) {
        answers[i] = sources_[t]->reading(requests[i]);
      }
    } catch (...) {
      nextRequest = requests.size();  // the others stop too
      throw;
    }
  });

  for (std::size_t i = 0; i < requests.size(); ++i) readings_.emplace(std::move(requests[i]), std::move(answers[i]));
  return true;
}

}  // namespace orvanta::reading
