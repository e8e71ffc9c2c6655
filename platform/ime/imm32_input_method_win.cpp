// IMM32 calls for the reading lookup. The lookup sees the A form of the conversion list; it is
// made here from the W form, whose answer does not depend on the ANSI code page of the process.
#include <cstring>
#include <vector>

#include "platform/ime/candidate_list_conversion.h"
#include "platform/ime/imm32_input_method.h"
#include "platform/ime/input_method_error.h"
#include "platform/ime/system_input_method.h"
#include "platform/locale/cp932.h"

// After our headers: winnt.h and imm.h define RtlMoveMemory and GCL_REVERSECONVERSION as macros,
// which would rewrite the declarations of input_method_api.h.
// clang-format off
#include <windows.h>
#include <imm.h>
// clang-format on
#undef RtlMoveMemory

namespace orvanta::platform {
namespace {

HWND toWindow(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
HIMC toContext(InputContextHandle handle) { return reinterpret_cast<HIMC>(handle); }

class Imm32InputMethod final : public InputMethodApi {
 public:
  std::uint32_t currentThreadId() override { return ::GetCurrentThreadId(); }

  KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t threadId) override {
    return reinterpret_cast<KeyboardLayoutHandle>(::GetKeyboardLayout(threadId));
  }

  WindowHandle ImmGetDefaultIMEWnd(WindowHandle window) override {
    return reinterpret_cast<WindowHandle>(::ImmGetDefaultIMEWnd(toWindow(window)));
  }

  InputContextHandle ImmGetContext(WindowHandle imeWindow) override {
    return reinterpret_cast<InputContextHandle>(::ImmGetContext(toWindow(imeWindow)));
  }

  // The size query (length 0) answers the A form's size; the fetch writes the A form when it
  // fits the buffer, and otherwise writes nothing and answers 0, as a list that grew between the
  // two calls must not be cut in the middle of a candidate.
  std::uint32_t ImmGetConversionListA(KeyboardLayoutHandle layout, InputContextHandle context,
                                      const char* source, std::uint8_t* destination, std::uint32_t length,
                                      std::uint32_t flag) override {
    const std::vector<std::uint8_t> listA = conversionListA(layout, context, source, flag);
    if (length == 0) return static_cast<std::uint32_t>(listA.size());
    if (listA.empty() || listA.size() > length) return 0;
    std::memcpy(destination, listA.data(), listA.size());
    return static_cast<std::uint32_t>(listA.size());
  }

  bool ImmReleaseContext(WindowHandle imeWindow, InputContextHandle context) override {
    return ::ImmReleaseContext(toWindow(imeWindow), toContext(context)) != FALSE;
  }

  void RtlMoveMemory(void* destination, const void* source, std::size_t length) override {
    std::memmove(destination, source, length);
  }

 private:
  static std::vector<std::uint8_t> conversionListA(KeyboardLayoutHandle layout, InputContextHandle context,
                                                   const char* source, std::uint32_t flag) {
    const std::u16string text = fromCp932(source);
    const std::wstring sourceW(text.begin(), text.end());
    const auto keyboard = reinterpret_cast<HKL>(layout);
    const DWORD needed =
        ::ImmGetConversionListW(keyboard, toContext(context), sourceW.c_str(), nullptr, 0, flag);
    // The byte count is read as signed, as the lookup reads it: a "negative" size is no list.
    if (static_cast<std::int32_t>(needed) <= 0) return {};
    // Zero-filled and a little longer than asked, so a W list whose last candidate lacks its
    // NUL still ends inside our buffer.
    std::vector<std::uint8_t> listW(needed + sizeof(wchar_t), 0);
    const DWORD written =
        ::ImmGetConversionListW(keyboard, toContext(context), sourceW.c_str(),
                                reinterpret_cast<CANDIDATELIST*>(listW.data()), needed, flag);
    if (static_cast<std::int32_t>(written) <= 0) return {};
    listW.resize(std::min<std::size_t>(written, needed));
    return candidateListWToA(listW);
  }
};

// The hidden window of a program without windows: a plain top-level window of the STATIC class,
// never shown, whose thread is the lookup's thread.
class BatchWindow {
 public:
  BatchWindow()
      : window_(::CreateWindowExW(0, L"STATIC", L"orvanta", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr)) {}
  ~BatchWindow() {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  BatchWindow(const BatchWindow&) = delete;
  BatchWindow& operator=(const BatchWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

}  // namespace

std::unique_ptr<InputMethodApi> createImm32InputMethod() { return std::make_unique<Imm32InputMethod>(); }

std::unique_ptr<InputMethodApi> createSystemInputMethod(CandidateList) { return createImm32InputMethod(); }

std::unique_ptr<InputMethodApi> createSystemInputMethodForThread(CandidateList) { return nullptr; }

WindowHandle batchInputWindow() {
  thread_local BatchWindow window;
  if (window.handle() == nullptr) {
    throw InputMethodError("入力メソッドに読みを尋ねるためのウィンドウを作れませんでした。",
                           "CreateWindowExW failed: error " + std::to_string(::GetLastError()));
  }
  return reinterpret_cast<WindowHandle>(window.handle());
}

}  // namespace orvanta::platform
