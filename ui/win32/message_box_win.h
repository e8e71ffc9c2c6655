// The bridge message box on Windows: MessageBoxW, modal over every window of the tool, the message
// and one OK button, no icon. A failure's technical detail goes to standard error (when the
// program has one) and to the debugger's output, never into the message.
#pragma once

#include "bridge/bridge.h"

namespace orvanta::ui {

class Win32BridgeMessageBox final : public bridge::BridgeMessageBox {
 public:
  void show(std::u16string_view message) override;
  void showFailure(std::u16string_view message, std::string_view detail) override;
};

}  // namespace orvanta::ui
