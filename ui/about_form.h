// The About window's logic: the link opens the home page in a new browser window at every click.
#pragma once

#include <memory>

#include "bridge/bridge.h"
#include "platform/browser/browser_api.h"
#include "ui/about_form_view.h"

namespace orvanta::ui {

class AboutForm {
 public:
  AboutForm(AboutFormView& view, platform::BrowserApi& browser, bridge::BridgeMessageBox& messages);

  // Click on Label4.
  void Label4_Click();

  // The request of the last click; empty before the first. Used for nothing else.
  const std::shared_ptr<platform::BrowserRequest>& browserReference() const { return browserReference_; }

 private:
  AboutFormView& view_;
  platform::BrowserApi& browser_;
  bridge::BridgeMessageBox& messages_;
  std::shared_ptr<platform::BrowserRequest> browserReference_;
};

}  // namespace orvanta::ui
