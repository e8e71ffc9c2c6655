// The windows' fonts: a Japanese gothic of the Japanese character set (128), normal weight.
#include "ui/win32/fonts_win.h"

#include <cmath>

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {
namespace {

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool faceInstalled(const std::u16string& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(reinterpret_cast<char16_t*>(wanted.lfFaceName), LF_FACESIZE - 1);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

std::u16string japaneseGothicFace() {
  static const std::u16string face = [] {
    for (const char16_t* candidate :
         {u"ＭＳ Ｐゴシック", u"MS PGothic", u"MS UI Gothic", u"Meiryo UI", u"IPAPGothic", u"IPAGothic"}) {
      if (faceInstalled(candidate)) return std::u16string(candidate);
    }
    return std::u16string();
  }();
  return face;
}

Font::Font(double points, bool underline, int dotsPerInch) : face_(japaneseGothicFace()) {
  LOGFONTW wanted{};
  // A negative height asks for the character height, which is what a size in points measures.
  wanted.lfHeight = -static_cast<LONG>(std::lround(points * dotsPerInch / 72.0));
  wanted.lfWeight = FW_NORMAL;
  wanted.lfUnderline = underline ? TRUE : FALSE;
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  wanted.lfQuality = DEFAULT_QUALITY;
  face_.copy(reinterpret_cast<char16_t*>(wanted.lfFaceName), LF_FACESIZE - 1);
  font_ = ::CreateFontIndirectW(&wanted);
}

std::unique_ptr<Font> shrinkToFit(HWND__* label, double points, int dotsPerInch) {
  RECT box;
  ::GetClientRect(label, &box);
  const int length = ::GetWindowTextLengthW(label);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(::GetWindowTextW(label, caption.data(), length + 1)));
  std::unique_ptr<Font> font;
  HDC context = ::GetDC(label);
  for (double size = points; size >= 7.0; size -= 0.25) {
    font = std::make_unique<Font>(size, false, dotsPerInch);
    const HGDIOBJ previous = ::SelectObject(context, font->handle());
    SIZE extent{};
    ::GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &extent);
    ::SelectObject(context, previous);
    if (extent.cx <= box.right) break;
  }
  ::ReleaseDC(label, context);
  ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font->handle()), TRUE);
  return font;
}

Font::~Font() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

}  // namespace orvanta::ui
