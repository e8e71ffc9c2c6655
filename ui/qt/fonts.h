// The fonts of the windows. Faces the windows name are asked for first; fontconfig falls back to
// an installed Japanese gothic when they are absent.
#pragma once

#include <QFont>

class QLabel;

namespace orvanta::ui {

// "ＭＳ Ｐゴシック" at the given size, normal weight.
QFont proportionalGothic(double points);

// The font of every text that sets none of its own: a Japanese gothic at 9 points, the size the
// windows' measures were drawn for.
QFont windowDefaultFont();

// For a label whose font is free: the label's own font made smaller, in quarter points down to
// 7 points, until its caption fits its fixed width, so that no character is cut off.
void shrinkToFit(QLabel& label);

}  // namespace orvanta::ui
