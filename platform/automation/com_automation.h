// The automation seam over COM: the layout application is the local server registered under the
// programmatic identifier, reached through its application interface and IDispatch.
#pragma once

#include <memory>

#include "platform/automation/automation_api.h"

struct IDispatch;

namespace orvanta::platform {

// The application interface of the layout application, {ABD4CBB2-0CFE-11D1-801D-0060B03C02E4}:
// asked for first, then IDispatch on it, through which every member is reached.
inline constexpr char kApplicationInterfaceId[] = "{ABD4CBB2-0CFE-11D1-801D-0060B03C02E4}";

// Initialises COM for the calling thread, a single-threaded apartment, once for the life of the
// returned object: make it on the user-interface thread and call it only from there. Throws
// AutomationError when COM cannot be initialised.
std::unique_ptr<AutomationApi> createComAutomation();

// An object already in hand as IDispatch, reached as createObject's objects are; the object takes
// a reference of its own. For a caller inside the apartment that holds the interface itself.
std::shared_ptr<AutomationObject> wrapComDispatch(IDispatch* dispatch);

}  // namespace orvanta::platform
