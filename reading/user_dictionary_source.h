// A typesetter's own readings for names and terms, consulted before another reading source.
#pragma once

#include <string>
#include <string_view>

#include "engine/reading_source.h"
#include "engine/table_reading_source.h"

namespace orvanta::reading {

class LayeredReadingSource final : public engine::ReadingSource {
 public:
  // `first` holds the user's readings; texts it does not hold are asked of `then`.
  LayeredReadingSource(const engine::TableReadingSource& first, engine::ReadingSource& then);
  std::u16string reading(std::u16string_view text) override;

 private:
  const engine::TableReadingSource& first_;
  engine::ReadingSource& then_;
};

}  // namespace orvanta::reading
