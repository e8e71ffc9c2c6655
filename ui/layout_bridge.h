// What the windows ask of the layout application: the bridge operations, as one small seam so the
// windows' logic runs in tests without an application behind it.
#pragma once

#include <string>
#include <string_view>

#include "bridge/bridge.h"

namespace orvanta::ui {

class LayoutBridge {
 public:
  virtual ~LayoutBridge() = default;
  virtual bridge::SelectionText ID_getSelectionText() = 0;
  virtual void ID_setTagedText(const std::string& myPath) = 0;
  virtual void ID_setRuby(std::u16string_view reading, bridge::RubyStyle style) = 0;
  virtual void ID_clearRuby() = 0;
  virtual void ID_getSelectionTypeName() = 0;
};

// The real thing: every call goes to the bridge, which connects afresh each time.
class BridgeLayout final : public LayoutBridge {
 public:
  explicit BridgeLayout(bridge::Bridge& bridge) : bridge_(bridge) {}
  bridge::SelectionText ID_getSelectionText() override { return bridge_.ID_getSelectionText(); }
  void ID_setTagedText(const std::string& myPath) override { bridge_.ID_setTagedText(myPath); }
  void ID_setRuby(std::u16string_view reading, bridge::RubyStyle style) override {
    bridge_.ID_setRuby(reading, style);
  }
  void ID_clearRuby() override { bridge_.ID_clearRuby(); }
  void ID_getSelectionTypeName() override { bridge_.ID_getSelectionTypeName(); }

 private:
  bridge::Bridge& bridge_;
};

}  // namespace orvanta::ui
