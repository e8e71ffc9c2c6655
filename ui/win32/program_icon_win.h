// The program's icon on Windows, drawn here: one figure on a 32 x 32 grid, at any size.
#pragma once

#include "ui/win32/icon_pixels.h"

struct HICON__;

namespace orvanta::ui {

// The icon of that size, made once and kept for the program's life.
HICON__* programIcon(int size);

}  // namespace orvanta::ui
