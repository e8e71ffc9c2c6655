#include "platform/ime/historical_kana.h"

#include <algorithm>

namespace orvanta::platform {
namespace {

bool isKanji(char16_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == u'々';
}
bool isHiragana(char16_t c) { return c >= u'ぁ' && c <= u'ゖ'; }
char16_t toKatakana(char16_t c) { return isHiragana(c) ? static_cast<char16_t>(c + 0x60) : c; }

bool isOneOf(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// Whether the kana at `at` ends or continues a verb right after its kanji: directly after a kanji
// (言ふ, 思ひ), or after one kana of the stem that a particle cannot be (向かふ, 語らひ); a particle
// such as が or は before it (彼がふと, 私はひたすら) rules it out.
bool followsVerbStem(std::u16string_view text, std::size_t at) {
  if (at == 0) return false;
  if (isKanji(text[at - 1])) return true;
  return at >= 2 && isKanji(text[at - 2]) && isOneOf(text[at - 1], u"かさらまわ");
}

// Whether the ending at `at` stands right after a kanji (no stem kana between).
bool rightAfterKanji(std::u16string_view text, std::size_t at) { return at > 0 && isKanji(text[at - 1]); }

}  // namespace

std::u16string modernKanaSpelling(std::u16string_view text) {
  std::u16string modern(text);
  for (std::size_t i = 0; i < modern.size(); ++i) {
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    const bool nextIsKana = isHiragana(next);
    switch (text[i]) {
      case u'ゐ':
        modern[i] = u'い';
        break;
      case u'ゑ':
        modern[i] = u'え';
        break;
      case u'ふ':
        // The end of a verb (言ふ。言ふ事) or before the words that follow one (言ふこと, 想ふべし,
        // 言ふも, 言ふに, 言ふの, 言ふまで); と only right after the kanji (言ふと, not 何かふと).
        if (followsVerbStem(text, i) &&
            (!nextIsKana || isOneOf(next, u"こべもにのま") || (next == u'と' && rightAfterKanji(text, i)))) {
          modern[i] = u'う';
        }
        break;
      case u'ひ':
        // The continuative before て, た, the past し and き, and the auxiliaries け(り), つ, ぬ (思ひて,
        // 言ひた, 思ひし, 言ひけるを, 言ひつ), and right after the kanji before a kanji or a comma,
        // where a clause or a compound goes on (従ひ独立して, 言ひ難き, 職権を行ひ、).
        if ((followsVerbStem(text, i) && isOneOf(next, u"てたしきけつぬ")) ||
            (rightAfterKanji(text, i) && (isKanji(next) || isOneOf(next, u"、。")))) {
          modern[i] = u'い';
        }
        break;
      case u'へ':
        // A lower verb (考へる, 答へて) and the conditional of an upper one (食へば, 言へど), and their
        // negative (考へず); a particle へ right after a kanji is followed by another word, which
        // these kana do not start.
        if (rightAfterKanji(text, i) && isOneOf(next, u"るてばどず")) modern[i] = u'え';
        break;
      case u'つ':
        // The geminate of a verb before て and た, written large (入つて, 言つた, 向かつても).
        if (followsVerbStem(text, i) && isOneOf(next, u"てた")) modern[i] = u'っ';
        break;
      default:
        break;
    }
  }
  return modern;
}

void restoreWrittenSpelling(std::u16string_view written, std::u16string_view modern,
                            std::vector<Morpheme>& analysis) {
  std::size_t at = 0;
  for (Morpheme& m : analysis) {
    if (m.surface.empty()) continue;
    // A word of the user's keeps the surface as written; the others have the modern one. Each
    // starts where the one before it ended, or after the spaces that MeCab leaves out: the
    // first place where either spelling holds it is its place, looked for once in both.
    std::size_t found = std::u16string_view::npos;
    for (std::size_t p = at; p + m.surface.size() <= modern.size(); ++p) {
      if (modern.substr(p, m.surface.size()) == m.surface ||
          written.substr(p, m.surface.size()) == m.surface) {
        found = p;
        break;
      }
    }
    if (found == std::u16string_view::npos) continue;  // not from the text; left as it is
    at = found + m.surface.size();
    const std::u16string_view original = written.substr(found, m.surface.size());
    if (original == m.surface) continue;
    std::size_t firstChange = 0;
    while (original[firstChange] == m.surface[firstChange]) ++firstChange;
    // The respelt kana are at the surface's end, among its okurigana, and the reading ends in the
    // same kana as katakana: they are put back as written.
    const std::size_t tail = m.surface.size() - firstChange;
    bool readingEndsInTail = m.reading.size() >= tail;
    for (std::size_t k = 0; readingEndsInTail && k < tail; ++k) {
      readingEndsInTail = m.reading[m.reading.size() - tail + k] == toKatakana(m.surface[firstChange + k]);
    }
    if (readingEndsInTail) {
      for (std::size_t k = 0; k < tail; ++k) {
        m.reading[m.reading.size() - tail + k] = toKatakana(original[firstChange + k]);
      }
    }
    m.surface.assign(original);
  }
}

}  // namespace orvanta::platform
