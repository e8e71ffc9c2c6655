// The program's icon handed to Windows as a 32-bit icon with its alpha channel.
#include "ui/win32/program_icon_win.h"

#include <algorithm>
#include <map>

#include "ui/win32/icon_pixels.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {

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
