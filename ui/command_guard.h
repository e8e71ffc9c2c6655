// The top of every command: a failure that the system's procedures leave unhandled ends the
// command and is told in the bridge message box; the program goes on.
#pragma once

#include <functional>
#include <string_view>

#include "bridge/bridge.h"

namespace orvanta::ui {

// Runs `command`. When it throws, shows `whatFailed` (a Japanese sentence naming the command that
// did not finish), the error's own sentence on what to do, and its technical detail.
void runCommand(bridge::BridgeMessageBox& messages, std::u16string_view whatFailed,
                const std::function<void()>& command);

}  // namespace orvanta::ui
