// The error of the input-method layer: the reverse-conversion engine could not start.
#pragma once

#include "platform/error.h"

namespace orvanta::platform {

class InputMethodError : public orvanta::Error {
 public:
  using Error::Error;
};

}  // namespace orvanta::platform
