// The automation seam over the D-Bus session bus: the layout application is the owner of the bus
// name that equals the programmatic identifier, and its objects are object paths carrying the
// interface org.orvanta.Automation.
#pragma once

#include <chrono>
#include <memory>

#include "platform/automation/automation_api.h"

namespace orvanta::platform {

struct DbusAutomationOptions {
  // Property reads and writes answer at once in a healthy application.
  std::chrono::milliseconds propertyTimeout{std::chrono::seconds(10)};
  // A method may import a large file (Place), so it gets longer.
  std::chrono::milliseconds methodTimeout{std::chrono::seconds(30)};
};

// Connects through the session bus named by DBUS_SESSION_BUS_ADDRESS (or the user's bus).
std::unique_ptr<AutomationApi> createDbusAutomation();
std::unique_ptr<AutomationApi> createDbusAutomation(const DbusAutomationOptions& options);

}  // namespace orvanta::platform
