// The bridge message box as a Qt message box.
#include "ui/qt/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/product.h"
#include "ui/qt/program_icon.h"
#include "ui/qt/twips.h"

namespace orvanta::ui {

void QtBridgeMessageBox::show(std::u16string_view message) {
  QMessageBox box(QMessageBox::NoIcon, toQString(kProductName), toQString(message), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowIcon(programIcon());
  box.exec();
}

}  // namespace orvanta::ui
