// Drawing the program's icon.
#include "ui/qt/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace orvanta::ui {

QImage programIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 32 x 32 grid and scaled, so that every size shows the same figure.
  painter.scale(size / 32.0, size / 32.0);
  painter.setPen(QPen(QColor(40, 60, 120), 1));
  painter.setBrush(QColor(250, 248, 240));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 4, 4);
  // The ruby: three small kana-sized dots above the base character.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 40, 40));
  for (int i = 0; i < 3; ++i) painter.drawEllipse(QRectF(8 + i * 6, 4, 4, 4));
  // The base character: a kanji-like figure of strokes.
  painter.setPen(QPen(QColor(20, 20, 20), 2.4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(7, 14), QPointF(25, 14));
  painter.drawLine(QPointF(9, 20), QPointF(23, 20));
  painter.drawLine(QPointF(6, 27), QPointF(26, 27));
  painter.drawLine(QPointF(16, 11), QPointF(16, 27));
  return image;
}

QIcon programIcon() {
  static const QIcon icon(QPixmap::fromImage(programIconImage(32)));
  return icon;
}

}  // namespace orvanta::ui
