// Painting and mouse selection of the host's document window.
#include "host/window/document_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <variant>

namespace orvanta::host {
namespace {

bool sameContent(const StyledText& a, const StyledText& b) { return a.text == b.text && a.ruby == b.ruby; }

}  // namespace

QFont DocumentView::baseFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
  font.setPixelSize(22);
  return font;
}

QFont DocumentView::rubyFont() {
  QFont font = baseFont();
  font.setPixelSize(11);
  return font;
}

DocumentView::DocumentView(LayoutHost& host, QWidget* parent)
    : QWidget(parent), host_(host), baseFont_(baseFont()), rubyFont_(rubyFont()) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setCursor(Qt::IBeamCursor);
  refresh();
}

void DocumentView::refresh() {
  if (host_.documentCount() == 0) {
    layout_.reset();
    laidOut_.reset();
    setMinimumHeight(0);
  } else {
    const StyledText& content = host_.activeDocument().content();
    if (!laidOut_ || laidOutWidth_ != width() || !sameContent(*laidOut_, content)) relayout();
  }
  // A selection set from outside starts the next shift-click from its beginning.
  if (!dragging_) {
    if (const auto* range = std::get_if<TextRange>(&host_.selection())) {
      if (anchor_ != range->start && anchor_ != range->start + range->length) anchor_ = range->start;
    }
  }
  update();
}

void DocumentView::relayout() {
  const Document& document = host_.activeDocument();
  layout_.emplace(document, baseFont_, rubyFont_, width());
  laidOut_ = document.content();
  laidOutWidth_ = width();
  setMinimumHeight(static_cast<int>(std::ceil(layout_->size().height())));
}

void DocumentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (host_.documentCount() > 0 && laidOutWidth_ != width()) relayout();
}

void DocumentView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRectF exposed = event->rect();
  if (!layout_) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("文書が開かれていません（ファイル → 開く）"));
    return;
  }
  const Selection& selection = host_.selection();
  const TextRange* range = std::get_if<TextRange>(&selection);
  if (range != nullptr && range->length > 0) {
    for (const QRectF& rect : layout_->selectionRects(range->start, range->length)) {
      if (rect.intersects(exposed)) painter.fillRect(rect, palette().color(QPalette::Highlight));
    }
  }
  const QColor text = palette().color(QPalette::Text);
  const QColor selectedText = palette().color(QPalette::HighlightedText);
  auto selected = [range](std::size_t index) {
    return range != nullptr && index >= range->start && index < range->start + range->length;
  };
  painter.setFont(baseFont_);
  for (const DocumentLayout::Glyph& glyph : layout_->glyphs()) {
    if (glyph.text.isEmpty() || !glyph.cell.intersects(exposed)) continue;
    painter.setPen(selected(glyph.index) ? selectedText : text);
    painter.drawText(glyph.origin, glyph.text);
  }
  painter.setFont(rubyFont_);
  for (const DocumentLayout::Ruby& ruby : layout_->rubies()) {
    if (!ruby.box.intersects(exposed)) continue;
    painter.setPen(selected(ruby.start) ? selectedText : text);
    painter.drawText(ruby.origin, ruby.text);
  }
  if (range != nullptr && range->length == 0) {
    const QRectF caret = layout_->caretRect(range->start);
    painter.setPen(QPen(text, 1.5));
    painter.drawLine(caret.topLeft(), caret.bottomLeft());
  }
  // A selected frame: the text's frame drawn as selected, the way a layout application shows it.
  if (std::holds_alternative<SelectedObject>(selection)) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const qreal margin = DocumentLayout::kMargin / 2;
    painter.drawRect(QRectF(QPointF(margin, margin), layout_->size() - QSizeF(2 * margin, 2 * margin)));
  }
}

void DocumentView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !layout_) return QWidget::mousePressEvent(event);
  const std::size_t index = layout_->caretIndexAt(event->position());
  const bool extend =
      (event->modifiers() & Qt::ShiftModifier) && std::holds_alternative<TextRange>(host_.selection());
  if (!extend) anchor_ = index;
  dragging_ = true;
  selectFromAnchorTo(index);
}

void DocumentView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton) || !layout_) return QWidget::mouseMoveEvent(event);
  selectFromAnchorTo(layout_->caretIndexAt(event->position()));
}

void DocumentView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_ || !layout_) return QWidget::mouseReleaseEvent(event);
  selectFromAnchorTo(layout_->caretIndexAt(event->position()));
  dragging_ = false;
}

void DocumentView::selectFromAnchorTo(std::size_t index) {
  const std::size_t start = std::min(anchor_, index);
  const std::size_t length = std::max(anchor_, index) - start;
  const TextRange* current = std::get_if<TextRange>(&host_.selection());
  if (current != nullptr && current->start == start && current->length == length) return;
  try {
    host_.selectText(static_cast<std::int64_t>(start), static_cast<std::int64_t>(length));
  } catch (const HostError& error) {
    // The layout is made from the active document, so its offsets are always inside the text.
    qWarning("orvanta-host: %s", error.detail().c_str());
    return;
  }
  update();
  emit selectionChanged();
}

}  // namespace orvanta::host
