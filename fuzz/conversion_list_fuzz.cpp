// The conversion-list reader over an input method that answers with arbitrary bytes: any size
// answer, any fetch answer, any dwCount and dwOffset[0]. basImm32 must read only the bytes it was
// given and hand back at most one entry per candidate text the bytes hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/ime/input_method_api.h"
#include "reading/basImm32.h"

namespace {

using orvanta::platform::InputContextHandle;
using orvanta::platform::KeyboardLayoutHandle;
using orvanta::platform::WindowHandle;

// Larger size answers than this stand for a list the size of the bytes plus this much slack: the
// reader is meant to allocate what the input method asks for, and gigabyte answers would only
// measure the allocator.
constexpr std::uint32_t kSizeSlack = 1 << 16;

class ArbitraryInputMethod final : public orvanta::platform::InputMethodApi {
 public:
  std::string list;
  std::uint32_t sizeAnswer = 0;
  std::uint32_t fetchAnswer = 0;
  bool fetchAnswerIsWritten = true;

  std::uint32_t currentThreadId() override { return 1; }
  KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t) override { return 0xE0010411; }
  WindowHandle ImmGetDefaultIMEWnd(WindowHandle) override { return 0x51; }
  InputContextHandle ImmGetContext(WindowHandle) override { return 0x77; }
  std::uint32_t ImmGetConversionListA(KeyboardLayoutHandle, InputContextHandle, const char* source,
                                      std::uint8_t* destination, std::uint32_t length,
                                      std::uint32_t) override {
    ORVANTA_FUZZ_CHECK(source != nullptr && std::strlen(source) > 0);
    if (length == 0) return sizeAnswer;
    const std::size_t written = std::min<std::size_t>(length, list.size());
    // Writing every byte the caller claims to have catches a buffer shorter than its length.
    std::memset(destination, 0xA5, length);
    std::memcpy(destination, list.data(), written);
    return fetchAnswerIsWritten ? static_cast<std::uint32_t>(written) : fetchAnswer;
  }
  bool ImmReleaseContext(WindowHandle, InputContextHandle) override { return true; }
  void RtlMoveMemory(void* destination, const void* source, std::size_t length) override {
    std::memmove(destination, source, length);
  }
};

std::uint32_t read32(const std::uint8_t* data) {
  return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace

// Input: one mode byte, the size answer, the fetch answer (4 bytes each, little-endian), then the
// conversion-list bytes. Mode bit 0: answer the size query with the given value (else the list's
// size); bit 1: answer the fetch with the given value (else the bytes written).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  ArbitraryInputMethod api;
  api.list.assign(reinterpret_cast<const char*>(data + 9), size - 9);
  const std::uint8_t mode = data[0];
  api.sizeAnswer = static_cast<std::uint32_t>(api.list.size());
  if (mode & 1) {
    const std::uint32_t asked = read32(data + 1);
    // Values with the top bit set read as negative sizes and stay as they are.
    api.sizeAnswer = (asked & 0x80000000u) ? asked : asked % (api.sizeAnswer + kSizeSlack);
  }
  if (mode & 2) {
    api.fetchAnswerIsWritten = false;
    api.fetchAnswer = read32(data + 5);
  }

  orvanta::reading::basImm32 ime(api, 1);
  const std::u16string first = ime.IME_getReading(u"漢字");
  const auto entries = ime.IME_getReadingList(u"　漢字 ");
  // Everything read comes from the buffer of the size asked for (the input method fills all of it):
  // there are never more entries than bytes, nor a first candidate longer than the bytes.
  const std::size_t buffer = (api.sizeAnswer & 0x80000000u) ? 0 : api.sizeAnswer;
  if (entries) ORVANTA_FUZZ_CHECK(entries->size() <= buffer + 1);
  ORVANTA_FUZZ_CHECK(first.size() <= buffer);
  return 0;
}
