// A scripted input method for tests: serves given raw conversion-list bytes and records every call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ime/input_method_api.h"

namespace orvanta::reading::testing {

using platform::InputContextHandle;
using platform::KeyboardLayoutHandle;
using platform::WindowHandle;

// Implements the platform input-method interface from public fields: each query returns its script
// field and appends its arguments to the matching record vector. A test sets the script before the
// lookup runs and reads the records afterwards.
class ScriptedInputMethod final : public platform::InputMethodApi {
 public:
  // The script.
  std::uint32_t threadId = 0x1234;
  KeyboardLayoutHandle layout = 0xE0010411;
  WindowHandle imeWindow = 0x51;             // 0: the main window has no default IME window
  InputContextHandle context = 0x77;         // 0: no input context
  std::string list;                          // the raw bytes of the conversion list
  std::optional<std::uint32_t> sizeAnswer;   // the size query's result; list.size() when unset
  std::optional<std::uint32_t> fetchAnswer;  // the fetch's result; the bytes written when unset
  bool fetchThrows = false;

  // What the lookup did.
  struct ConversionCall {
    KeyboardLayoutHandle layout;
    InputContextHandle context;
    std::string source;  // the bytes up to the NUL
    std::uint32_t length;
    std::uint32_t flag;
  };
  std::vector<std::uint32_t> layoutThreads;
  std::vector<WindowHandle> imeWindowAsked;
  std::vector<WindowHandle> contextAsked;
  std::vector<ConversionCall> conversionCalls;
  std::vector<std::pair<WindowHandle, InputContextHandle>> releases;
  std::vector<std::size_t> moveLengths;

  // Counts only the four query kinds. Releases and memory moves are left out, so a lookup that
  // only released a context or copied bytes still reads as having asked nothing.
  bool askedAnything() const {
    return !layoutThreads.empty() || !imeWindowAsked.empty() || !contextAsked.empty() ||
           !conversionCalls.empty();
  }

  std::uint32_t currentThreadId() override { return threadId; }
  KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t thread) override {
    layoutThreads.push_back(thread);
    return layout;
  }
  WindowHandle ImmGetDefaultIMEWnd(WindowHandle window) override {
    imeWindowAsked.push_back(window);
    return imeWindow;
  }
  InputContextHandle ImmGetContext(WindowHandle window) override {
    contextAsked.push_back(window);
    return context;
  }
  // The call is recorded before either branch, so a fetch that throws still shows in
  // conversionCalls; source must be NUL-terminated because it is copied into a string. A zero
  // length is the size query and leaves destination untouched. Otherwise at most length bytes are
  // copied: with a 40-byte list and length 10, ten bytes are written and 10 is returned unless
  // fetchAnswer overrides it.
  std::uint32_t ImmGetConversionListA(KeyboardLayoutHandle layoutHandle, InputContextHandle contextHandle,
                                      const char* source, std::uint8_t* destination, std::uint32_t length,
                                      std::uint32_t flag) override {
    conversionCalls.push_back({layoutHandle, contextHandle, source, length, flag});
    if (length == 0) return sizeAnswer.value_or(static_cast<std::uint32_t>(list.size()));
    if (fetchThrows) throw std::runtime_error("the input method failed");
    const std::size_t written = std::min<std::size_t>(length, list.size());
    std::memcpy(destination, list.data(), written);
    return fetchAnswer.value_or(static_cast<std::uint32_t>(written));
  }
  bool ImmReleaseContext(WindowHandle window, InputContextHandle contextHandle) override {
    releases.emplace_back(window, contextHandle);
    return true;
  }
  // The length is recorded before copying, and memmove keeps overlapping ranges correct.
  void RtlMoveMemory(void* destination, const void* source, std::size_t length) override {
    moveLengths.push_back(length);
    std::memmove(destination, source, length);
  }
};

// Conversion-list bytes in the CANDIDATELIST layout, for candidates given in code page 932.
class CandidateListBytes {
 public:
  // Builds a 24-byte header of six little-endian 32-bit fields, then one 4-byte offset per
  // candidate, then each candidate followed by a NUL. Each offset counts from the start of the
  // buffer. For "ab" and "c" the header and offsets take 32 bytes, so offset 0 is 32 and offset 1
  // is 35. The total of 37 goes in field 0; fields 8 and 20 get the count, field 4 gets 1, and
  // fields 12 and 16 stay zero.
  explicit CandidateListBytes(const std::vector<std::string>& candidates) {
    const auto count = static_cast<std::uint32_t>(candidates.size());
    bytes_.assign(24 + 4 * candidates.size(), '\0');
    for (std::uint32_t i = 0; i < count; ++i) {
      set(24 + 4 * i, static_cast<std::uint32_t>(bytes_.size()));
      bytes_ += candidates[i];
      bytes_.push_back('\0');
    }
    set(0, static_cast<std::uint32_t>(bytes_.size()));
    set(4, 1);
    set(8, count);
    set(20, count);
  }
  // These setters overwrite one field and nothing else, so a test can make the header disagree
  // with the body, such as a count above the offsets present or an offset past the end. They
  // return *this so calls can be chained.
  CandidateListBytes& count(std::uint32_t value) { return set(8, value); }
  CandidateListBytes& selection(std::uint32_t value) { return set(12, value); }
  CandidateListBytes& offset(std::size_t index, std::uint32_t value) { return set(24 + 4 * index, value); }
  // Rebuilds the value from its highest byte down; the cast to uint8_t keeps bytes of 0x80 and
  // above from sign-extending.
  std::uint32_t offset(std::size_t index) const {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes_[24 + 4 * index + i]);
    return value;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  // Writes the least significant byte first. The field at `at` must lie wholly inside bytes_,
  // because operator[] does no bounds check.
  CandidateListBytes& set(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

}  // namespace orvanta::reading::testing
