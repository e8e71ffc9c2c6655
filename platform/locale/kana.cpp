// Width and kana mappings of the Japanese locale.
#include "platform/locale/kana.h"

namespace orvanta::platform {
namespace {

// Full-width forms of the half-width katakana block U+FF61-U+FF9F, in its order.
constexpr char16_t kHalfWidthKanaToFull[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// Each of these katakana has its voiced form at the next code point, e.g. カ U+30AB and ガ U+30AC.
constexpr std::u16string_view kVoicedByNextCodePoint = u"カキクケコサシスセソタチツテト";

// ハ to ホ run in triples of plain, voiced and semi-voiced, so an offset from ハ divisible by three
// picks ハ, ヒ, フ, ヘ and ホ. ウ takes the voiced mark, but ヴ is not next to it.
bool takesVoicedMark(char16_t kana) {
  return kVoicedByNextCodePoint.find(kana) != std::u16string_view::npos ||
         (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) || kana == u'ウ';
}

// The semi-voiced form lies two code points on, e.g. ハ gives パ.
bool takesSemiVoicedMark(char16_t kana) { return kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0; }

}  // namespace

std::u16string toFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A half-width kana followed by the half-width voiced mark U+FF9E or semi-voiced mark U+FF9F
    // becomes one full-width character and uses up the mark. A mark that cannot combine is mapped
    // alone to ゛ or ゜.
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
      // Printable ASCII maps to the full-width forms by a fixed offset: 'A' (0x41) becomes 0xFF21
      // 'Ａ'.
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
    // ヷ to ヺ (U+30F7 to U+30FA) have no hiragana form and stay as they are.
    if ((unit >= 0x30A1 && unit <= 0x30F6) || unit == u'ヽ' || unit == u'ヾ') unit -= 0x60;
  }
  return out;
}

std::u16string toKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if ((unit >= 0x3041 && unit <= 0x3096) || unit == u'ゝ' || unit == u'ゞ') unit += 0x60;
  }
  return out;
}

// Accepts the prolonged sound mark and the iteration marks of both scripts, but not ・, which
// isSilentMark treats as punctuation.
bool isReadingKana(char16_t unit) noexcept {
  return (unit >= u'\u3041' && unit <= u'\u3096') || (unit >= u'\u30A1' && unit <= u'\u30FA') ||
         (unit >= u'\u309D' && unit <= u'\u309E') || (unit >= u'\u30FC' && unit <= u'\u30FE');
}

bool isSilentMark(char16_t unit) noexcept {
  if (unit < 0x20 || unit == 0x7F) return true;  // line ends and other controls
  if (unit < 0x80) {
    // In ASCII only letters and digits are not silent; space and every ASCII sign are.
    return !((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
             (unit >= u'a' && unit <= u'z'));
  }
  return (unit >= 0x00A0 && unit <= 0x00BF) ||                    // Latin-1 punctuation and signs
         (unit >= 0x2000 && unit <= 0x206F) ||                    // general punctuation, spaces
         (unit >= 0x3000 && unit <= 0x3004) ||                    // 　、。〃〄
         (unit >= 0x3008 && unit <= 0x3020) || unit == 0x3030 ||  // brackets, 〒〓〜
         unit == 0x30FB ||                                        // ・
         (unit >= 0xFF01 && unit <= 0xFF0F) || (unit >= 0xFF1A && unit <= 0xFF20) ||
         (unit >= 0xFF3B && unit <= 0xFF40) ||
         (unit >= 0xFF5B && unit <= 0xFF65) ||  // full-width punctuation
         unit == 0xFEFF;
}

// "か、な" gives "かな" and "か1" gives nullopt. An empty reading, or one made only of marks, gives an
// empty string, not nullopt.
std::optional<std::u16string> kanaOnly(std::u16string_view reading) {
  std::u16string kana;
  kana.reserve(reading.size());
  for (const char16_t unit : reading) {
    if (isReadingKana(unit)) {
      kana.push_back(unit);
    } else if (!isSilentMark(unit)) {
      return std::nullopt;
    }
  }
  return kana;
}

}  // namespace orvanta::platform
