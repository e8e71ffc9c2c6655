// The user dictionary in front of another reading source.
#include "reading/user_dictionary_source.h"

namespace orvanta::reading {

LayeredReadingSource::LayeredReadingSource(const engine::TableReadingSource& first,
                                           engine::ReadingSource& then)
    : first_(first), then_(then) {}

std::u16string LayeredReadingSource::reading(std::u16string_view text) {
  if (auto found = first_.find(text)) return std::move(*found);
  return then_.reading(text);
}

}  // namespace orvanta::reading
