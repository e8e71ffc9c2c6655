// What a scan produces, handed on as it is found: characters that pass through, and ruby groups.
// The tagged-text document and every output format of the batch command are writers of this one
// result, so that one scan feeds them all.
#pragma once

#include <string_view>

namespace orvanta::engine {

class RubyTextWriter {
 public:
  virtual ~RubyTextWriter() = default;
  // Characters that pass through unchanged, in text order. A call never ends between the two
  // halves of a surrogate pair.
  virtual void plain(std::u16string_view text) = 0;
  // A kanji run with its reading (possibly empty: no reading was found), then the okurigana that
  // follow it outside the ruby (possibly none).
  virtual void group(std::u16string_view kanji, std::u16string_view reading,
                     std::u16string_view okurigana) = 0;
};

}  // namespace orvanta::engine
