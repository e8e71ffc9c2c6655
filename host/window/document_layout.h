// Where each character and each ruby of a host document stands in the document window: ruby above
// its base characters, lines wrapped to the window's width, a paragraph end (CR) ending a line.
// Plain geometry over Qt's font metrics, so that it is checked without painting.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <vector>

#include "host/document.h"

namespace orvanta::host {

class DocumentLayout {
 public:
  // One character of the text (a surrogate pair is one character of length 2).
  struct Glyph {
    std::size_t index = 0;   // UTF-16 offset in the document
    std::size_t length = 1;  // UTF-16 units
    QString text;            // what is drawn; empty for a paragraph end
    QRectF cell;             // the character's slot, the whole height of its line
    QPointF origin;          // where the character is drawn (left end of its baseline)
    qreal advance = 0;       // the character's own width, without the space that ruby adds
    std::size_t line = 0;
  };
  // The ruby over a run of characters (group ruby, or one character of per-character ruby).
  struct Ruby {
    std::size_t start = 0;  // UTF-16 range of the base characters
    std::size_t length = 0;
    QString text;
    QRectF box;  // the ruby's own extent, above the base characters
    QPointF origin;
  };
  struct Line {
    std::size_t firstGlyph = 0;
    std::size_t glyphCount = 0;
    QRectF box;  // ruby band and base band together
  };

  static constexpr qreal kMargin = 8;

  // Lays the document out for a view `width` pixels wide.
  DocumentLayout(const Document& document, const QFont& baseFont, const QFont& rubyFont, qreal width);

  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  const std::vector<Ruby>& rubies() const { return rubies_; }
  const std::vector<Line>& lines() const { return lines_; }
  // The extent of the laid-out text, margins included.
  QSizeF size() const { return size_; }

  // The insertion point nearest to `point`: the UTF-16 offset before the character under it, or
  // after it when the point is on the character's right half.
  std::size_t caretIndexAt(QPointF point) const;
  // The rectangle of an insertion point at `index` (zero width, the height of its line).
  QRectF caretRect(std::size_t index) const;
  // The rectangles that show [start, start + length) selected, one per character.
  std::vector<QRectF> selectionRects(std::size_t start, std::size_t length) const;

 private:
  std::vector<Glyph> glyphs_;
  std::vector<Ruby> rubies_;
  std::vector<Line> lines_;
  QSizeF size_;
  std::size_t textSize_ = 0;
};

}  // namespace orvanta::host
