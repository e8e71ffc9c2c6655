// orvanta: the tool's windows. The main window comes first and carries the program's life; the
// manual ruby window opens beside it; closing the main window ends the program.
#include <QApplication>

#include "platform/files/atomic_file.h"
#include "ui/tool.h"

int main(int argc, char** argv) {
  // A signal in the middle of saveText leaves the previous exchange file and no temporary beside it.
  orvanta::platform::removeTemporaryFilesOnSignal();
  QApplication application(argc, argv);
  return orvanta::ui::runTool();
}
