// The top of every command: a failure that the system's procedures leave unhandled ends the
// command and is told in the bridge message box; the program goes on.
#pragma once

#include <functional>
#include <string_view>

#include "bridge/bridge.h"

namespace orvanta::ui {

// Runs `command`. When it throws, shows `whatFailed` (a Japanese sentence naming the command that
// did not finish) and the error's own sentence on what to do; the error's technical detail goes
// with them to the message box as its detail, not into the sentences.
void runCommand(bridge::BridgeMessageBox& messages, std::u16string_view whatFailed,
                const std::function<void()>& command);

}  // namespace orvanta::ui
