// Drawing the program's icon: the same figure as on the other desktop, computed pixel by pixel
// with 4 x 4 samples per pixel for smooth edges, then handed to Windows as a 32-bit icon.
#include "ui/win32/program_icon_win.h"

#include <algorithm>
#include <cmath>
#include <map>

// clang-format off
#include <windows.h>
// clang-format on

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

HICON__* programIcon(int size) {
  static std::map<int, HICON> icons;
  if (const auto found = icons.find(size); found != icons.end()) return found->second;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour =
      ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  const std::vector<std::uint32_t> pixels = programIconPixels(size);
  std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
  // The alpha channel carries the shape; the mask only has to exist.
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((size + 15) / 16 * 2) * size, 0);
  HBITMAP mask = ::CreateBitmap(size, size, 1, 1, clear.data());
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(colour);
  icons[size] = icon;
  return icon;
}

}  // namespace orvanta::ui
