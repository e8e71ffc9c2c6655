// On Linux the desktop's input method is our MeCab engine.
#include "platform/ime/mecab_input_method.h"
#include "platform/ime/system_input_method.h"

namespace orvanta::platform {

std::unique_ptr<InputMethodApi> createSystemInputMethod(CandidateList list) {
  return createMecabInputMethod(/*learnedPreferences=*/true, list);
}

std::unique_ptr<InputMethodApi> createSystemInputMethodForThread(CandidateList list) {
  return createMecabInputMethodForThread(/*learnedPreferences=*/true, list);
}

WindowHandle batchInputWindow() { return 1; }

}  // namespace orvanta::platform
