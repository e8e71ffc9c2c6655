// The program's icon on Windows, drawn here: one figure on a 32 x 32 grid, at any size.
#pragma once

#include <cstdint>
#include <vector>

struct HICON__;

namespace orvanta::ui {

// The figure's pixels, size x size, rows from the top, each 0xAARRGGBB with straight alpha:
// a light rounded square, three red ruby dots over a black kanji-like base of strokes.
std::vector<std::uint32_t> programIconPixels(int size);

// The icon of that size, made once and kept for the program's life.
HICON__* programIcon(int size);

}  // namespace orvanta::ui
