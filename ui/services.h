// What the three windows are given at start: the seams to the layout application, the reading
// lookup, the message box, the browser and the exchange file.
#pragma once

#include "bridge/bridge.h"
#include "platform/browser/browser_api.h"
#include "ui/form1.h"
#include "ui/layout_bridge.h"
#include "ui/reading_lookup.h"

namespace orvanta::ui {

struct Services {
  LayoutBridge& layout;
  ReadingLookup& readings;
  bridge::BridgeMessageBox& messages;
  platform::BrowserApi& browser;
  Form1::SaveText saveText;
};

}  // namespace orvanta::ui
