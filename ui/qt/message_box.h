// The bridge message box on the desktop: modal, the message and one OK button, no icon. A failure's
// technical detail goes to the box's details area and to standard error, never into the message.
#pragma once

#include "bridge/bridge.h"

namespace orvanta::ui {

class QtBridgeMessageBox final : public bridge::BridgeMessageBox {
 public:
  void show(std::u16string_view message) override;
  void showFailure(std::u16string_view message, std::string_view detail) override;
};

}  // namespace orvanta::ui
