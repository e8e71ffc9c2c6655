// The bridge message box as a Qt message box.
#include "ui/qt/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "ui/product.h"
#include "ui/qt/program_icon.h"
#include "ui/qt/twips.h"

namespace orvanta::ui {
namespace {

void present(std::u16string_view message, std::string_view detail) {
  QMessageBox box(QMessageBox::NoIcon, toQString(kProductName), toQString(message), QMessageBox::Ok,
                  QApplication::activeWindow());
  // A path or a reading with "<" in it is text, not markup.
  box.setTextFormat(Qt::PlainText);
  if (!detail.empty())
    box.setDetailedText(QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowIcon(programIcon());
  box.exec();
}

}  // namespace

void QtBridgeMessageBox::show(std::u16string_view message) { present(message, {}); }

// Standard error gets the whole account on one line, so that a log of the session holds it even
// when nobody opened the details.
void QtBridgeMessageBox::showFailure(std::u16string_view message, std::string_view detail) {
  std::string line = QCoreApplication::applicationName().toStdString() + ": " +
                     toQString(message).simplified().toStdString();
  if (!detail.empty()) line.append(" [").append(detail).append("]");
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  present(message, detail);
}

}  // namespace orvanta::ui
