// The end-to-end tests' control socket: controls are found by their names and driven the way a
// user drives them (a button's click, a mouse click on a list entry).
#include "ui/test_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProgressBar>
#include <cstdio>

namespace orvanta::ui {
namespace {

// "Form2.List1" names the control List1 of the window Form2; "Form2" the window itself.
QWidget* findControl(const QString& name) {
  const QString window = name.section(u'.', 0, 0);
  const QString control = name.section(u'.', 1);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != window) continue;
    if (control.isEmpty()) return top;
    if (auto* found = top->findChild<QWidget*>(control)) return found;
  }
  return nullptr;
}

void clickListEntry(QListWidget& list, int row) {
  QListWidgetItem* item = list.item(row);
  list.scrollToItem(item);
  const QPointF at = list.visualItemRect(item).center();
  QWidget* viewport = list.viewport();
  const QPointF global = viewport->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
}

QString valueOf(QWidget& control) {
  if (auto* edit = qobject_cast<QLineEdit*>(&control)) return edit->text();
  if (auto* check = qobject_cast<QCheckBox*>(&control)) return check->isChecked() ? "1" : "0";
  if (auto* list = qobject_cast<QListWidget*>(&control)) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    return QString::number(list->currentRow()) + u'\t' + entries.join(u'\t');
  }
  if (auto* label = qobject_cast<QLabel*>(&control)) return label->text();
  if (auto* bar = qobject_cast<QProgressBar*>(&control)) return QString::number(bar->value());
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->text();
  return control.windowTitle();
}

QString run(const QString& line) {
  const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
  if (words.size() == 1 && words[0] == "ping") return "ok";
  if (words.size() < 2) return "error expected: ping | click NAME [ROW] | get NAME | move WINDOW X Y";
  QWidget* control = findControl(words[1]);
  if (control == nullptr) return "error no control named " + words[1];
  if (words[0] == "get") return "ok " + valueOf(*control);
  // Places a window where a desktop without a window manager (a screenshot's Xvfb) would not.
  if (words[0] == "move" && words.size() == 4 && control->isWindow()) {
    control->move(words[2].toInt(), words[3].toInt());
    return "ok";
  }
  if (words[0] != "click") return "error unknown command " + words[0];
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    bool number = false;
    const int row = words.size() > 2 ? words[2].toInt(&number) : -1;
    if (!number || row < 0 || row >= list->count())
      return "error no entry " + words.value(2) + " in " + words[1];
    clickListEntry(*list, row);
    return "ok";
  }
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (button == nullptr) return "error " + words[1] + " is not a button or a list";
  if (!button->isEnabled()) return "error " + words[1] + " is disabled";
  button->click();
  return "ok";
}

}  // namespace

TestControl::TestControl(const QString& socketPath) : server_(new QLocalServer(this)) {
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) {
    std::fprintf(stderr, "orvanta: cannot listen on the test control socket %s: %s\n", qPrintable(socketPath),
                 qPrintable(server_->errorString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &TestControl::accept);
}

TestControl::~TestControl() = default;

void TestControl::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void TestControl::readLines(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
    const QString reply = run(line);
    socket->write((reply + u'\n').toUtf8());
    socket->flush();
  }
}

std::unique_ptr<TestControl> startTestControlFromEnvironment() {
  const QString path = qEnvironmentVariable("ORVANTA_TEST_CONTROL");
  if (path.isEmpty()) return nullptr;
  return std::make_unique<TestControl>(path);
}

}  // namespace orvanta::ui
