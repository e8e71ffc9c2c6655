// The strict Japanese line breaking of ICU. The strict level (JIS X 4051 and JLReq's rules for
// line-start prohibited characters, CSS "line-break: strict") is what the layout applications use
// for body text; ICU's default for Japanese lets small kana and ー start a line.
#include "host/window/line_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QtGlobal>

namespace orvanta::host {

struct LineBreaks::Impl {
  std::unique_ptr<icu::BreakIterator> iterator;
};

LineBreaks::LineBreaks() : impl_(std::make_unique<Impl>()) {
  std::unique_ptr<icu::BreakIterator>& iterator = impl_->iterator;
  UErrorCode status = U_ZERO_ERROR;
  iterator.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja@lb=strict"), status));
  if (U_FAILURE(status)) {
    // ICU's rules are built into its data library; without them every character boundary is
    // taken as a break, and the window still shows the text.
    qWarning("orvanta-host: no line break rules from ICU (%s); lines break anywhere", u_errorName(status));
    iterator.reset();
  }
}

LineBreaks::~LineBreaks() = default;

std::vector<bool> LineBreaks::opportunities(std::u16string_view paragraph) {
  const std::unique_ptr<icu::BreakIterator>& iterator = impl_->iterator;
  std::vector<bool> result(paragraph.size() + 1, false);
  if (paragraph.empty()) return result;
  if (!iterator) {
    for (std::size_t i = 1; i < paragraph.size(); ++i) {
      result[i] = !(paragraph[i] >= 0xDC00 && paragraph[i] <= 0xDFFF);
    }
    return result;
  }
  // setText keeps a pointer into the string (an alias), so it lives for the whole walk.
  const icu::UnicodeString text(false, paragraph.data(), static_cast<int32_t>(paragraph.size()));
  iterator->setText(text);
  for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next()) {
    if (at > 0 && static_cast<std::size_t>(at) < paragraph.size())
      result[static_cast<std::size_t>(at)] = true;
  }
  return result;
}

}  // namespace orvanta::host
