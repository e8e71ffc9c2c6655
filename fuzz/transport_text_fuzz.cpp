// The text encoding of the D-Bus transport (dbus_text.h), fed arbitrary bytes: as the bytes of an
// 'aq' array they decode to units that encode back to the same bytes, or are refused when their
// count is odd; as UTF-16 text they go to the array's bytes and back unchanged; as a string,
// toDbusString makes anything fit a D-Bus string and leaves alone what already fits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/automation/dbus_text.h"
#include "platform/locale/utf.h"

using namespace orvanta::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The decoder on arbitrary bytes.
  const auto decoded = dbus_text::unitsFromBytes(bytes);
  ORVANTA_FUZZ_CHECK(decoded.has_value() == (size % 2 == 0));
  if (decoded) {
    ORVANTA_FUZZ_CHECK(decoded->size() == size / 2);
    ORVANTA_FUZZ_CHECK(dbus_text::bytesFromUnits(*decoded) == bytes);
  }

  // Any text, NUL, noncharacters and lone surrogate halves included, round trips.
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  const auto back = dbus_text::unitsFromBytes(dbus_text::bytesFromUnits(text));
  ORVANTA_FUZZ_CHECK(back.has_value() && *back == text);

  // Strings: what fits is strict UTF-8 without NUL, and toDbusString always gives what fits.
  const bool fits = dbus_text::fitsDbusString(bytes);
  if (fits) {
    ORVANTA_FUZZ_CHECK(bytes.find('\0') == std::string_view::npos);
    ORVANTA_FUZZ_CHECK(!utf8ToUtf16(bytes).errorOffset);
  }
  const std::string fitted = dbus_text::toDbusString(bytes);
  ORVANTA_FUZZ_CHECK(dbus_text::fitsDbusString(fitted));
  if (fits) ORVANTA_FUZZ_CHECK(fitted == bytes);
  // The text as UTF-8 (lone halves become U+FFFD) fits once NUL and noncharacters are replaced.
  ORVANTA_FUZZ_CHECK(dbus_text::fitsDbusString(dbus_text::toDbusString(utf16ToUtf8(text))));
  return 0;
}
