// Font choices with fallbacks.
#include "ui/qt/fonts.h"

#include <QFontMetricsF>
#include <QLabel>

namespace orvanta::ui {

QFont proportionalGothic(double points) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")});
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  return font;
}

QFont windowDefaultFont() {
  QFont font;
  font.setFamilies(
      {QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setPointSizeF(9);
  return font;
}

void shrinkToFit(QLabel& label) {
  QFont font = label.font();
  while (font.pointSizeF() > 7.0 && QFontMetricsF(font).horizontalAdvance(label.text()) > label.width()) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  label.setFont(font);
}

}  // namespace orvanta::ui
