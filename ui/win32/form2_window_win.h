// The manual ruby window on Windows: fetch the selected text, pick or type a reading, set or
// remove ruby. Owned by the main window, so it has no taskbar button of its own.
#pragma once

#include <memory>

#include "ui/form2.h"
#include "ui/form2_view.h"
#include "ui/services.h"
#include "ui/win32/fonts_win.h"
#include "ui/win32/window_win.h"

namespace orvanta::ui {

class Form2Window final : public TopLevelWindow, public Form2View {
 public:
  Form2Window(const Services& services, WindowPointer owner);
  ~Form2Window() override;

  Form2& logic() { return *form2_; }

  // Form2View
  std::u16string text1() const override;
  void setText1(const std::u16string& text) override;
  std::u16string text2() const override;
  void setText2(const std::u16string& text) override;
  void clearList1() override;
  void addList1Item(const std::u16string& entry) override;
  int list1Count() const override;
  std::u16string list1Item(int index) const override;
  int list1Index() const override;
  void setList1Index(int index) override;
  int check1Value() const override;

 protected:
  std::intptr_t onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

 private:
  Font font_;
  std::unique_ptr<Form2> form2_;
};

}  // namespace orvanta::ui
