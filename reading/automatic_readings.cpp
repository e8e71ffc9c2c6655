// Building the chain of reading sources of an automatic run.
#include "reading/automatic_readings.h"

#include "reading/contextual_reading_source.h"
#include "reading/extended_kanji_readings.h"
#include "reading/prefetched_readings.h"
#include "reading/ruby_scope_data.h"
#include "reading/side_by_side.h"

namespace orvanta::reading {
namespace {

// A text shorter than this is read on one thread: the runs of a few pages take less time than
// making the others ready.
constexpr std::size_t kShortestReadAhead = 8 * 1024;

}  // namespace

std::u16string RememberedReadings::reading(std::u16string_view text) {
  if (const auto known = readings_.find(std::u16string(text)); known != readings_.end()) return known->second;
  if (readings_.size() >= kMaxTexts) readings_.clear();
  std::u16string reading = lookup_.reading(text);
  readings_.emplace(text, reading);
  return reading;
}

engine::ReadingSource& AutomaticReadings::perRunChain(engine::ReadingSource& perRun, bool extendedKanji,
                                                     std::vector<std::unique_ptr<engine::ReadingSource>>& into) {
  if (!extendedKanji) return perRun;
  into.push_back(std::make_unique<BeyondCp932Readings>(perRun));
  into.push_back(std::make_unique<ReadableFormFilter>(*into.back()));
  return *into.back();
}

AutomaticReadings::AutomaticReadings(std::u16string_view text, const ReadingChoice& choice,
                                     engine::ReadingSource* perRun,
                                     const std::function<std::unique_ptr<engine::ReadingSource>()>& morePerRun) {
  scan_.extendedKanji = choice.extendedKanji;
  scan_.scope = choice.scope;
  if (!choice.scope.everyRun()) {
    if (choice.scope.aboveLevel > 0) scan_.levels = &schoolLevels(choice.scope.aboveLevel);
    words_ = std::make_unique<AnalyzerWords>();
    scan_.words = words_.get();
  }
  if (choice.source == ReadingSourceKind::Contextual) {
    // Variation selectors choose glyphs and variant kanji are read through their standard forms:
    // the analysis reads the text without them, and so are the runs asked of it.
    // The source reads the text where it stands: the readable form is kept here, for the run.
    if (choice.extendedKanji) readable_ = readableForm(text);
    add<ContextualReadingSource>(choice.extendedKanji ? std::u16string_view(readable_) : text,
                                 choice.extendedKanji);
    if (choice.extendedKanji) add<ReadableFormFilter>(*chain_.back());
    return;
  }
  engine::ReadingSource& first = perRunChain(*perRun, choice.extendedKanji, chain_);
  if (morePerRun && text.size() >= kShortestReadAhead) {
    std::vector<engine::ReadingSource*> sources{&first};
    while (sources.size() < threadsForCores()) {
      std::unique_ptr<engine::ReadingSource> another = morePerRun();
      if (!another) break;
      helpers_.push_back(std::move(another));
      sources.push_back(&perRunChain(*helpers_.back(), choice.extendedKanji, helpers_));
    }
    if (sources.size() > 1) {
      add<PrefetchedReadings>(text, choice.extendedKanji, std::move(sources));
      return;
    }
  }
  add<RememberedReadings>(first);
}

AutomaticReadings::~AutomaticReadings() = default;

}  // namespace orvanta::reading
