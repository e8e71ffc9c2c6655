// orvanta-under-test: the tool's windows exactly as orvanta runs them, plus the end-to-end tests'
// control socket at the path that ORVANTA_TEST_CONTROL names. Built for the tests and the
// screenshot script only; the program that users run has no such socket.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/e2e_ui/test_control.h"
#include "ui/tool.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QByteArray path = qgetenv("ORVANTA_TEST_CONTROL");
  if (path.isEmpty()) {
    std::fprintf(stderr,
                 "orvanta-under-test: set ORVANTA_TEST_CONTROL to the path of a new control socket\n");
    return 2;
  }
  std::string error;
  const std::unique_ptr<orvanta::ui::TestControl> control =
      orvanta::ui::TestControl::listen(path.toStdString(), error);
  if (control == nullptr) {
    std::fprintf(stderr, "orvanta-under-test: cannot listen on %s: %s\n", path.constData(), error.c_str());
    return 1;
  }
  return orvanta::ui::runTool();
}
