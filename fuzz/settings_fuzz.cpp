// The settings file's text over arbitrary bytes: every input is either read into settings or
// refused with a SettingsError whose every fault names a line of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    orvanta::settings::parseSettings(text, "fuzz/settings.conf");
  } catch (const orvanta::settings::SettingsError& error) {
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    ORVANTA_FUZZ_CHECK(!error.problems().empty());
    for (const auto& problem : error.problems()) {
      ORVANTA_FUZZ_CHECK(problem.line >= 1 && problem.line <= lines);
      ORVANTA_FUZZ_CHECK(!problem.reason.empty() && !problem.reasonJapanese.empty());
    }
  }
  return 0;
}
