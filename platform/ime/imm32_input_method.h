// The Windows input method manager behind InputMethodApi: the reverse conversion of the input
// method active for the calling thread.
#pragma once

#include <memory>

#include "platform/ime/input_method_api.h"

namespace orvanta::platform {

// ImmGetConversionListA is answered from ImmGetConversionListW, converted to exactly the bytes of
// the A form (candidateListWToA): Wine's A form page-faults when an X display is present.
std::unique_ptr<InputMethodApi> createImm32InputMethod();

}  // namespace orvanta::platform
