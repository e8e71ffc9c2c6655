// A control socket for end-to-end tests: when ORVANTA_TEST_CONTROL names the path of a Unix
// socket, the program listens there for lines that click and read its controls by their names
// ("click Form1.Command1", "click Form2.List1 1", "get Form2.Text2", "move Form2 10 200") and
// answers each with one line ("ok [value]" or "error <why>") once the command has run. Without the
// variable nothing listens.
#pragma once

#include <QObject>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace orvanta::ui {

class TestControl : public QObject {
 public:
  explicit TestControl(const QString& socketPath);
  ~TestControl() override;

 private:
  void accept();
  void readLines(QLocalSocket* socket);

  QLocalServer* server_;
};

// The test control named by ORVANTA_TEST_CONTROL, or nothing when it is not set.
std::unique_ptr<TestControl> startTestControlFromEnvironment();

}  // namespace orvanta::ui
