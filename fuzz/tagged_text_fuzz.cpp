// The host's tagged-text import over arbitrary bytes: every input is either read into text with
// one set of ruby attributes per character, or refused with a TaggedTextError naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/tagged_text_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses whether the encoding tag is put in front, so that most inputs reach
  // the reader behind the header check.
  std::string bytes = (data[0] & 1) ? "<SJIS-WIN>\r\n" : "";
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const orvanta::host::StyledText text = orvanta::host::importTaggedText(bytes, "fuzz.txt");
    ORVANTA_FUZZ_CHECK(text.ruby.size() == text.text.size());
    // Line ends become CR, so no LF is ever text.
    ORVANTA_FUZZ_CHECK(text.text.find(u'\n') == std::u16string::npos);
  } catch (const orvanta::host::TaggedTextError& error) {
    ORVANTA_FUZZ_CHECK(std::string_view(error.detail()).substr(0, 9) == "fuzz.txt:");
  }
  return 0;
}
