// orvanta-make-ico FILE: writes the program's icon as a Windows .ico file (16 to 256 pixels, 32-bit
// with alpha), for the resource that Explorer and the Start menu show. Built and run on the build
// machine by the Windows build.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ui/win32/icon_pixels.h"

namespace {

void put16(std::vector<char>& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::vector<char>& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// One image as an .ico holds it: a BITMAPINFOHEADER of twice the height, the colour rows from
// the bottom (BGRA), then the 1-bit mask rows (all 0: the alpha channel carries the shape).
std::vector<char> iconImage(int size) {
  const std::vector<std::uint32_t> pixels = orvanta::ui::programIconPixels(size);
  const int maskRowBytes = (size + 31) / 32 * 4;
  std::vector<char> image;
  put32(image, 40);
  put32(image, static_cast<std::uint32_t>(size));
  put32(image, static_cast<std::uint32_t>(size * 2));
  put16(image, 1);
  put16(image, 32);
  put32(image, 0);
  put32(image, static_cast<std::uint32_t>(size * size * 4 + maskRowBytes * size));
  for (int i = 0; i < 4; ++i) put32(image, 0);
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < size; ++column)
      put32(image, pixels[static_cast<std::size_t>(row) * size + column]);
  }
  image.insert(image.end(), static_cast<std::size_t>(maskRowBytes * size), '\0');
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: orvanta-make-ico FILE\n", stderr);
    return 2;
  }
  constexpr int kSizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::vector<char>> images;
  for (int size : kSizes) images.push_back(iconImage(size));
  std::vector<char> file;
  put16(file, 0);
  put16(file, 1);  // an icon
  put16(file, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // 256 is written as 0 in the one-byte width and height.
    file.push_back(static_cast<char>(kSizes[i] & 0xFF));
    file.push_back(static_cast<char>(kSizes[i] & 0xFF));
    file.push_back(0);
    file.push_back(0);
    put16(file, 1);
    put16(file, 32);
    put32(file, static_cast<std::uint32_t>(images[i].size()));
    put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::vector<char>& image : images) file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "orvanta-make-ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
