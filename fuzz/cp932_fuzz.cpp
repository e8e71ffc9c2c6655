// Code page 932 both ways. Decoding any bytes gives text that encodes and decodes back to itself
// (U+0000, which has no form, comes back as "?");
// the strict decoder agrees with the lenient one up to its first fault; encoding any UTF-16 text
// and decoding it gives the text back with "?" for each unit that has no form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/locale/cp932.h"

using namespace orvanta::platform;

namespace {

// The text as it comes back from code page 932: "?" for every unit without a form.
std::u16string withoutFormless(std::u16string text) {
  for (char16_t& unit : text) {
    if (!hasCp932Form(unit)) unit = u'?';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string decoded = fromCp932(bytes);
  ORVANTA_FUZZ_CHECK(decoded.size() <= bytes.size());
  ORVANTA_FUZZ_CHECK(fromCp932(toCp932(decoded)) == withoutFormless(decoded));

  const Cp932DecodeResult strict = fromCp932Strict(bytes);
  if (!strict.errorOffset) {
    ORVANTA_FUZZ_CHECK(strict.text == decoded);
  } else {
    ORVANTA_FUZZ_CHECK(*strict.errorOffset < bytes.size());
    // The bytes before the fault decode alike both ways.
    const std::u16string prefix = fromCp932(bytes.substr(0, *strict.errorOffset));
    ORVANTA_FUZZ_CHECK(strict.text == prefix);
    ORVANTA_FUZZ_CHECK(decoded.compare(0, prefix.size(), prefix) == 0);
  }

  // The same bytes read as UTF-16 units, surrogate halves and all.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  const std::u16string expected = withoutFormless(units);
  const std::string encoded = toCp932(units);
  ORVANTA_FUZZ_CHECK(encoded.size() <= 2 * units.size());
  const Cp932DecodeResult back = fromCp932Strict(encoded);
  ORVANTA_FUZZ_CHECK(!back.errorOffset);
  ORVANTA_FUZZ_CHECK(back.text == expected);
  return 0;
}
