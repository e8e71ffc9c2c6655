// The About window's logic.
#include "ui/about_form.h"

#include "ui/command_guard.h"

namespace orvanta::ui {

AboutForm::AboutForm(AboutFormView& view, platform::BrowserApi& browser, bridge::BridgeMessageBox& messages)
    : view_(view), browser_(browser), messages_(messages) {}

// A new request at every click, held in place of the one before; the browser window of an earlier
// click stays open.
void AboutForm::Label4_Click() {
  runCommand(messages_, u"ホームページを開けませんでした。", [this] {
    browserReference_ = browser_.createRequest();
    browserReference_->navigate(view_.label4Caption());
    browserReference_->setVisible(true);
  });
}

}  // namespace orvanta::ui
