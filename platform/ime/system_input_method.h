// The input method of the desktop the program runs on, made by the build's choice of platform:
// the MeCab engine on Linux, the Windows input method manager (IMM32) on Windows.
#pragma once

#include <memory>

#include "platform/ime/input_method_api.h"

namespace orvanta::platform {

// Throws InputMethodError when the input method cannot be made ready.
std::unique_ptr<InputMethodApi> createSystemInputMethod();

// A window of the calling thread for a program without windows of its own (orvanta-ruby), whose
// default IME window the reading lookup asks: on Windows a hidden window made once per thread and
// kept for the thread's life; on Linux, where no window is asked, a constant other than 0.
WindowHandle batchInputWindow();

}  // namespace orvanta::platform
