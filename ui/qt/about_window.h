// The About window on the desktop: the product, its version, the home page link and the contact
// lines. An independent window with no taskbar entry, discarded when closed.
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

#include "ui/about_form.h"
#include "ui/about_form_view.h"
#include "ui/services.h"

namespace orvanta::ui {

// A label that reports a click: the mouse pressed and released on it.
class ClickableLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

class AboutWindow final : public QWidget, public AboutFormView {
  Q_OBJECT

 public:
  explicit AboutWindow(const Services& services);
  ~AboutWindow() override;

  AboutForm& logic() { return *aboutForm_; }

  // AboutFormView
  std::u16string label4Caption() const override;

 private:
  ClickableLabel* label4_;
  std::unique_ptr<AboutForm> aboutForm_;
};

}  // namespace orvanta::ui
