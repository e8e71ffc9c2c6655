// The fonts of the windows on Windows. The face the windows name, "ＭＳ Ｐゴシック", is asked for
// first; where it is missing (Wine, a system without Japanese fonts) another Japanese gothic takes
// its place, and failing all of them the system's choice for the Japanese character set.
#pragma once

#include <memory>
#include <string>

struct HFONT__;
struct HWND__;

namespace orvanta::ui {

// One GDI font, deleted with the object.
class Font {
 public:
  // points in the usual sense (1/72 inch), made into pixels through dotsPerInch.
  Font(double points, bool underline, int dotsPerInch);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  HFONT__* handle() const { return font_; }
  const std::u16string& face() const { return face_; }

 private:
  HFONT__* font_ = nullptr;
  std::u16string face_;
};

// For a label whose font is free: the window's font made smaller, in quarter points down to 7
// points, until the label's caption fits its fixed width, so that no character is cut off. The
// label is given the font; the font is returned for its owner to keep.
std::unique_ptr<Font> shrinkToFit(HWND__* label, double points, int dotsPerInch);

// The first installed face of the Japanese gothics, in order of preference; empty when none is.
std::u16string japaneseGothicFace();

}  // namespace orvanta::ui
