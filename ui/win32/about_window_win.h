// The About window on Windows: the product's name and version, the home page as a link, the
// contact lines. Owned by the main window, so it has no taskbar button of its own.
#pragma once

#include <memory>
#include <vector>

#include "ui/about_form.h"
#include "ui/about_form_view.h"
#include "ui/services.h"
#include "ui/win32/fonts_win.h"
#include "ui/win32/window_win.h"

namespace orvanta::ui {

class AboutWindow final : public TopLevelWindow, public AboutFormView {
 public:
  AboutWindow(const Services& services, WindowPointer owner);
  ~AboutWindow() override;

  AboutForm& logic() { return *aboutForm_; }

  // AboutFormView
  std::u16string label4Caption() const override;

 protected:
  std::intptr_t onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

 private:
  Font windowFont_;
  Font nameFont_;
  Font linkFont_;
  std::vector<std::unique_ptr<Font>> fittedFonts_;
  std::unique_ptr<AboutForm> aboutForm_;
};

}  // namespace orvanta::ui
