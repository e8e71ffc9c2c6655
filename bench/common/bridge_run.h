// What the benchmarks that drive the bridge against a real application share: a message box that
// ends the run on the first message, and the figures of repeated timings.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/locale/utf.h"

namespace orvanta::bench {

using Clock = std::chrono::steady_clock;

// A message from the bridge means the run went wrong: it is printed and the benchmark ends.
class SilentMessageBox final : public bridge::BridgeMessageBox {
 public:
  void show(std::u16string_view message) override {
    std::cerr << "message: " << platform::utf16ToUtf8(message) << "\n";
    std::exit(1);
  }
  void showFailure(std::u16string_view message, std::string_view detail) override {
    std::cerr << "message: " << platform::utf16ToUtf8(message) << " [" << detail << "]\n";
    std::exit(1);
  }
};

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace orvanta::bench
