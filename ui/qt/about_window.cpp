// The About window's labels, placed in twips.
#include "ui/qt/about_window.h"

#include <QMouseEvent>

#include "ui/product.h"
#include "ui/qt/fonts.h"
#include "ui/qt/program_icon.h"
#include "ui/qt/twips.h"

namespace orvanta::ui {
namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 1890;

QLabel* makeLabel(QWidget& window, QLabel* label, const char* name, const QString& caption, int left, int top,
                  int width, int height) {
  label->setObjectName(QString::fromLatin1(name));
  label->setText(caption);
  label->setTextFormat(Qt::PlainText);
  placeInTwips(*label, window, left, top, width, height);
  return label;
}

}  // namespace

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

AboutWindow::AboutWindow(const Services& services) : QWidget(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("AboutForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("About"));
  setWindowIcon(programIcon());

  auto* label5 = makeLabel(*this, new QLabel(this), "Label5", toQString(kProductName), 240, 240, 2415, 255);
  label5->setFont(proportionalGothic(11.25));
  auto* label6 =
      makeLabel(*this, new QLabel(this), "Label6", toQString(kVersionCaption), 2760, 300, 495, 255);
  auto* label2 =
      makeLabel(*this, new QLabel(this), "Label2", QStringLiteral("HomePage :"), 240, 720, 975, 255);
  label4_ = new ClickableLabel(this);
  makeLabel(*this, label4_, "Label4", toQString(kHomePage), 600, 960, 3855, 255);
  QFont linkFont = proportionalGothic(9);
  linkFont.setUnderline(true);
  label4_->setFont(linkFont);
  QPalette linkPalette = label4_->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  label4_->setPalette(linkPalette);
  label4_->setCursor(Qt::PointingHandCursor);
  auto* label3 = makeLabel(*this, new QLabel(this), "Label3", toQString(kMailCaption), 240, 1320, 2775, 255);
  auto* label1 =
      makeLabel(*this, new QLabel(this), "Label1", toQString(kAuthorCaption), 240, 1560, 2175, 255);
  // These four name no font; the fallback face may be wider than the one their widths were drawn for.
  for (QLabel* label : {label1, label2, label3, label6}) shrinkToFit(*label);

  resize(twipsToPixels(kClientWidth, logicalDpiX()), twipsToPixels(kClientHeight, logicalDpiY()));

  aboutForm_ = std::make_unique<AboutForm>(*this, services.browser, services.messages);
  connect(label4_, &ClickableLabel::clicked, this, [this] { aboutForm_->Label4_Click(); });
}

AboutWindow::~AboutWindow() = default;

std::u16string AboutWindow::label4Caption() const { return label4_->text().toStdU16String(); }

}  // namespace orvanta::ui
