// The program's icon, shared by the three windows.
#pragma once

#include <QIcon>

namespace orvanta::ui {

// A 32 x 32 picture drawn at first use: a kanji-like base character with the small marks of its
// ruby above it.
QIcon programIcon();

}  // namespace orvanta::ui
