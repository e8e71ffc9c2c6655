// Building the chain of reading sources of an automatic run.
#include "reading/automatic_readings.h"

#include "reading/contextual_reading_source.h"
#include "reading/extended_kanji_readings.h"
#include "reading/ruby_scope_data.h"

namespace orvanta::reading {

std::u16string RememberedReadings::reading(std::u16string_view text) {
  if (const auto known = readings_.find(std::u16string(text)); known != readings_.end()) return known->second;
  if (readings_.size() >= kMaxTexts) readings_.clear();
  std::u16string reading = lookup_.reading(text);
  readings_.emplace(text, reading);
  return reading;
}

AutomaticReadings::AutomaticReadings(std::u16string_view text, const ReadingChoice& choice,
                                     engine::ReadingSource* perRun) {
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
  if (!choice.extendedKanji) {
    add<RememberedReadings>(*perRun);
    return;
  }
  add<BeyondCp932Readings>(*perRun);
  add<ReadableFormFilter>(*chain_.back());
  add<RememberedReadings>(*chain_.back());
}

AutomaticReadings::~AutomaticReadings() = default;

}  // namespace orvanta::reading
