// orvanta: the tool's windows. The main window comes first and carries the program's life; the
// manual ruby window opens beside it; closing the main window ends the program.
#include <QApplication>

#include "ui/tool.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return orvanta::ui::runTool();
}
