// The bridge message box on the desktop: modal, the message and one OK button, no icon.
#pragma once

#include "bridge/bridge.h"

namespace orvanta::ui {

class QtBridgeMessageBox final : public bridge::BridgeMessageBox {
 public:
  void show(std::u16string_view message) override;
};

}  // namespace orvanta::ui
