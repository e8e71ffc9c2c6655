// The window of orvanta-host: the active document with its ruby, and a menu to open a file,
// select the text frame as an object, save the document as HTML, and quit.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <string>

#include "host/layout_host.h"
#include "host/window/document_view.h"

namespace orvanta::host {

class HostWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit HostWindow(LayoutHost& host, QWidget* parent = nullptr);

  DocumentView& view() { return *view_; }

  // The model changed from outside the window (a request over the bus): show it.
  void modelChanged();
  // Opens a text or tagged-text file as the menu does; a failure is shown in a message box.
  bool openFile(const QString& path);
  // Writes the active document as an HTML page with <ruby>; a failure is shown in a message box.
  bool saveHtml(const QString& path);

 private:
  void chooseFileToOpen();
  void chooseHtmlToSave();
  void selectTextFrame();
  void clearSelection();
  void showFailure(const QString& what, const Error& error);
  void updateStatus();

  LayoutHost& host_;
  DocumentView* view_;
  QLabel* status_;
};

}  // namespace orvanta::host
