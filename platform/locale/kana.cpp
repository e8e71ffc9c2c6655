// Width and kana mappings of the Japanese locale.
#include "platform/locale/kana.h"

namespace orvanta::platform {
namespace {

// Full-width forms of the half-width katakana block U+FF61-U+FF9F, in its order.
constexpr char16_t kHalfWidthKanaToFull[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

constexpr std::u16string_view kVoicedByNextCodePoint = u"カキクケコサシスセソタチツテト";

bool takesVoicedMark(char16_t kana) {
  return kVoicedByNextCodePoint.find(kana) != std::u16string_view::npos ||
         (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) || kana == u'ウ';
}

bool takesSemiVoicedMark(char16_t kana) { return kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0; }

}  // namespace

std::u16string toFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xFF61 && unit <= 0xFF9F) {
      const char16_t kana = kHalfWidthKanaToFull[unit - 0xFF61];
      const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
      if (next == 0xFF9E && takesVoicedMark(kana)) {
        out.push_back(kana == u'ウ' ? u'ヴ' : static_cast<char16_t>(kana + 1));
        ++i;
      } else if (next == 0xFF9F && takesSemiVoicedMark(kana)) {
        out.push_back(static_cast<char16_t>(kana + 2));
        ++i;
      } else {
        out.push_back(kana);
      }
    } else if (unit >= 0x21 && unit <= 0x7E) {
      out.push_back(static_cast<char16_t>(unit - 0x21 + 0xFF01));
    } else if (unit == 0x20) {
      out.push_back(u'\u3000');
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

std::u16string toHiragana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if ((unit >= 0x30A1 && unit <= 0x30F6) || unit == u'ヽ' || unit == u'ヾ') unit -= 0x60;
  }
  return out;
}

}  // namespace orvanta::platform
