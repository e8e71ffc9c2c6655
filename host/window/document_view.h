// The active document of the host, drawn with its ruby and its selection. A mouse drag (or a
// shift-click) selects text and that selection becomes the host's own.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "host/layout_host.h"
#include "host/window/document_layout.h"

namespace orvanta::host {

class DocumentView : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentView(LayoutHost& host, QWidget* parent = nullptr);

  // The model may have changed (a request over the bus, a file opened): lays the document out
  // again when its text or ruby changed, and repaints.
  void refresh();
  // The current layout; empty when no document is open.
  const std::optional<DocumentLayout>& layout() const { return layout_; }

  // Japanese faces first; fontconfig falls back to any installed Japanese font.
  static QFont baseFont();
  static QFont rubyFont();

 signals:
  // The selection changed through the mouse.
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void relayout();
  void selectFromAnchorTo(std::size_t index);

  LayoutHost& host_;
  QFont baseFont_;
  QFont rubyFont_;
  std::optional<DocumentLayout> layout_;
  // What the layout was made from, to lay out again only when it changed.
  std::optional<StyledText> laidOut_;
  int laidOutWidth_ = -1;
  std::size_t anchor_ = 0;
  bool dragging_ = false;
};

}  // namespace orvanta::host
