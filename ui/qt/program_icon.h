// The program's icon, shared by the three windows and the desktop's menus.
#pragma once

#include <QIcon>
#include <QImage>

namespace orvanta::ui {

// A 32 x 32 picture drawn at first use: a kanji-like base character with the small marks of its
// ruby above it.
QIcon programIcon();

// The same picture drawn at `size` x `size` pixels, for the icon files that the install puts where
// desktop menus look. It needs no running application.
QImage programIconImage(int size);

}  // namespace orvanta::ui
