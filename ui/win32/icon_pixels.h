// The program's icon as pixels, drawn without any platform: one figure on a 32 x 32 grid.
#pragma once

#include <cstdint>
#include <vector>

namespace orvanta::ui {

// The figure's pixels, size x size, rows from the top, each 0xAARRGGBB with straight alpha:
// a light rounded square, three red ruby dots over a black kanji-like base of strokes.
std::vector<std::uint32_t> programIconPixels(int size);

}  // namespace orvanta::ui
