// Invoke of org.orvanta.Automation as a test sees it: any argument kind, the wrong ones included,
// and the reply written out as text, so that one expectation shows both the kind and the value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/e2e/private_bus.h"

namespace orvanta::e2e {

// A kind that no member takes ('d').
struct DoubleArgument {
  double value;
};
// Text as the bridge sends it: UTF-16 code units ('aq'). A std::string goes as 's'.
struct Units {
  std::u16string text;
};
using InvokeArgument = std::variant<std::int16_t, std::int32_t, bool, std::string, DoubleArgument, Units>;

// How a text reply ('aq') is written out: as UTF-8 unless the test wants to see NUL or a lone half.
using ShowText = std::function<std::string(const std::u16string&)>;

// "<signature> <value>" of the reply ("av" for the empty result, "av (not empty)" otherwise), or
// the error name.
std::string describeInvoke(BusClient& client, const std::string& path, std::int32_t id, std::uint8_t kind,
                           const std::vector<InvokeArgument>& args = {}, const ShowText& showText = {});

}  // namespace orvanta::e2e
