// The input method manager as the reading lookup sees it: exactly the operations one reverse
// conversion uses, named as the Windows input method manager names them. Handles are opaque values
// and 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvanta::platform {

using WindowHandle = std::uintptr_t;  // a window, as the windows subsystem hands it out; 0 = none
using KeyboardLayoutHandle = std::uintptr_t;
using InputContextHandle = std::uintptr_t;

// The flag of ImmGetConversionListA that asks for the readings of a text.
inline constexpr std::uint32_t GCL_REVERSECONVERSION = 2;

// The CANDIDATELIST layout that ImmGetConversionListA writes: six little-endian 32-bit header
// fields (dwSize, dwStyle, dwCount, dwSelection, dwPageStart, dwPageSize), then dwOffset[dwCount],
// byte offsets from the start of the list, then the candidates, each ended by a NUL byte.
inline constexpr std::size_t kCandidateListHeaderBytes = 24;

class InputMethodApi {
 public:
  virtual ~InputMethodApi() = default;

  virtual std::uint32_t currentThreadId() = 0;
  virtual KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t threadId) = 0;
  virtual WindowHandle ImmGetDefaultIMEWnd(WindowHandle window) = 0;
  virtual InputContextHandle ImmGetContext(WindowHandle imeWindow) = 0;
  // `source` is CP932, NUL-terminated. With `length` 0 it returns the bytes the list needs and
  // writes nothing; otherwise it writes the list into `destination` and returns the bytes written.
  virtual std::uint32_t ImmGetConversionListA(KeyboardLayoutHandle layout, InputContextHandle context,
                                              const char* source, std::uint8_t* destination,
                                              std::uint32_t length, std::uint32_t flag) = 0;
  virtual bool ImmReleaseContext(WindowHandle imeWindow, InputContextHandle context) = 0;
  virtual void RtlMoveMemory(void* destination, const void* source, std::size_t length) = 0;
};

}  // namespace orvanta::platform
