// The program's icon as pixels: the same figure as on the other desktop, computed pixel by pixel
// with 4 x 4 samples per pixel for smooth edges. Plain C++: the Windows build draws its windows'
// icon from it, and a generator run on the build machine writes orvanta.ico from it.
#include "ui/win32/icon_pixels.h"

#include <algorithm>
#include <cmath>

namespace orvanta::ui {
namespace {

struct Colour {
  double red, green, blue;
};

constexpr Colour kPaper{250, 248, 240}, kEdge{40, 60, 120}, kRuby{200, 40, 40}, kInk{20, 20, 20};

double distanceToSegment(double x, double y, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
}

// Signed distance to a rounded square from (0.5, 0.5) to (31.5, 31.5), corner radius 4.
double roundedSquareDistance(double x, double y) {
  const double cx = std::abs(x - 16) - (15.5 - 4), cy = std::abs(y - 16) - (15.5 - 4);
  return std::hypot(std::max(cx, 0.0), std::max(cy, 0.0)) + std::min(std::max(cx, cy), 0.0) - 4;
}

// The colour at one point of the 32 x 32 grid, or nothing outside the figure.
bool sample(double x, double y, Colour& colour) {
  const double square = roundedSquareDistance(x, y);
  if (square > 0.5) return false;
  colour = square > -0.5 ? kEdge : kPaper;
  for (int i = 0; i < 3; ++i) {
    if (std::hypot(x - (10 + i * 6), y - 6) <= 2) colour = kRuby;
  }
  constexpr double kStrokes[][4] = {{7, 14, 25, 14}, {9, 20, 23, 20}, {6, 27, 26, 27}, {16, 11, 16, 27}};
  for (const auto& s : kStrokes) {
    if (distanceToSegment(x, y, s[0], s[1], s[2], s[3]) <= 1.2) colour = kInk;
  }
  return true;
}

}  // namespace

std::vector<std::uint32_t> programIconPixels(int size) {
  constexpr int kSamples = 4;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  const double scale = 32.0 / size;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      double red = 0, green = 0, blue = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          Colour colour{};
          if (!sample((column + (sx + 0.5) / kSamples) * scale, (row + (sy + 0.5) / kSamples) * scale,
                      colour))
            continue;
          red += colour.red, green += colour.green, blue += colour.blue;
          ++covered;
        }
      }
      if (covered == 0) continue;
      const auto channel = [covered](double sum) {
        return static_cast<std::uint32_t>(std::lround(sum / covered));
      };
      const std::uint32_t alpha = static_cast<std::uint32_t>(covered * 255 / (kSamples * kSamples));
      pixels[static_cast<std::size_t>(row) * size + column] =
          alpha << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
    }
  }
  return pixels;
}

}  // namespace orvanta::ui
