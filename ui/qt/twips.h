// Window measures are kept in twips (1/1440 inch) and turned into pixels by the logical DPI.
#pragma once

#include <QRect>
#include <QWidget>

namespace orvanta::ui {

inline int twipsToPixels(int twips, int dotsPerInch) { return (twips * dotsPerInch + 720) / 1440; }

inline QRect twipsRect(const QWidget& window, int left, int top, int width, int height) {
  const int x = window.logicalDpiX();
  const int y = window.logicalDpiY();
  return QRect(twipsToPixels(left, x), twipsToPixels(top, y), twipsToPixels(width, x),
               twipsToPixels(height, y));
}

// Places a control of `window` by its twips.
inline void placeInTwips(QWidget& control, const QWidget& window, int left, int top, int width, int height) {
  control.setGeometry(twipsRect(window, left, top, width, height));
}

inline QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace orvanta::ui
