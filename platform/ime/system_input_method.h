// The input method of the desktop the program runs on, made by the build's choice of platform:
// the MeCab engine on Linux, the Windows input method manager (IMM32) on Windows.
#pragma once

#include <memory>

#include "platform/ime/input_method_api.h"

namespace orvanta::platform {

// What the lists of an input method must hold for its caller: every candidate (the manual
// window offers them all), or only the first one, for a caller that never reads further (the
// reading of each run of orvanta-ruby). An input method may then answer with its first candidate
// alone, found without the work of the others; the first candidate is the same either way. The
// Windows input method manager answers with its whole list in both cases.
enum class CandidateList { Whole, FirstOnly };

// Throws InputMethodError when the input method cannot be made ready.
std::unique_ptr<InputMethodApi> createSystemInputMethod(CandidateList list = CandidateList::Whole);

// Another input method like the system's, for a thread of its own: its lookups may run at the same
// time as those of the first. Null where the system's input method serves one thread (Windows: the
// input method manager answers the windows of the thread that made them).
std::unique_ptr<InputMethodApi> createSystemInputMethodForThread(CandidateList list = CandidateList::Whole);

// A window of the calling thread for a program without windows of its own (orvanta-ruby), whose
// default IME window the reading lookup asks: on Windows a hidden window made once per thread and
// kept for the thread's life; on Linux, where no window is asked, a constant other than 0.
WindowHandle batchInputWindow();

}  // namespace orvanta::platform
