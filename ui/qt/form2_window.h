// The manual ruby window on the desktop: an independent window with no taskbar entry.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/form2.h"
#include "ui/form2_view.h"
#include "ui/services.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvanta::ui {

class Form2Window final : public QWidget, public Form2View {
  Q_OBJECT

 public:
  explicit Form2Window(const Services& services);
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

 private:
  void keepOneEntrySelected();

  QLineEdit* text1_;
  QLineEdit* text2_;
  QListWidget* list1_;
  QCheckBox* check1_;
  std::unique_ptr<Form2> form2_;
};

}  // namespace orvanta::ui
