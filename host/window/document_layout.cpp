// Ruby layout of a host document. Characters are grouped into units that a line never splits (a
// group-ruby run, a character with its own ruby, a plain character); ICU's strict Japanese rules
// say before which units a line may start; lines take as many units as fit. Ruby wider than its
// base first overhangs the neighbouring kana, and only what is left spreads the base (JLReq 3.3).
#include "host/window/document_layout.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <iterator>

#include "host/window/line_breaks.h"

namespace orvanta::host {
namespace {

bool isParagraphEnd(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u'\u2029'; }

std::size_t characterLength(const std::u16string& text, std::size_t i) {
  const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

QString toQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Hiragana and katakana (with ー, the iteration marks and the half-width forms): the characters
// that a neighbouring ruby may overhang.
bool isKana(char16_t c) {
  return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0xFF66 && c <= 0xFF9F);
}

struct Character {
  std::size_t index;
  std::size_t length;
  QString text;
  qreal advance;
  bool paragraphEnd;
};

// Characters that stay together on one line, with the ruby over them.
struct Unit {
  std::size_t first = 0;  // into the characters
  std::size_t count = 0;
  QString ruby;
  qreal rubyWidth = 0;
  qreal base = 0;             // the characters' own widths
  bool lineMayStart = false;  // a line may start with this unit
  bool endsParagraph = false;
  bool kana = false;  // a plain kana without ruby, which a neighbour's ruby may overhang

  bool rubyWiderThanBase() const { return !ruby.isEmpty() && rubyWidth > base; }
};

class UnitBuilder {
 public:
  UnitBuilder(const Document& document, const QFontMetricsF& base, const QFontMetricsF& ruby)
      : text_(document.text()), base_(base), ruby_(ruby) {
    // A paragraph end is narrow but not empty, so that it can be clicked and shown selected.
    paragraphEndWidth_ = base_.horizontalAdvance(QChar(u' '));
    const std::vector<RubyRun> runs = document.rubyRuns();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text_.size();) {
      while (run < runs.size() && runs[run].start + runs[run].length <= i) ++run;
      const bool inRun = run < runs.size() && runs[run].start <= i && !runs[run].string.empty();
      if (!inRun || isParagraphEnd(text_[i])) {
        addCharacter(i);
        i += characters_.back().length;
        finish(characters_.size() - 1, 1, QString());
        continue;
      }
      // A ruby run never spans a paragraph end on screen: each paragraph's part carries the ruby.
      const RubyRun& current = runs[run];
      const std::size_t first = characters_.size();
      const std::size_t end = current.start + current.length;
      while (i < end && !isParagraphEnd(text_[i])) {
        addCharacter(i);
        i += characters_.back().length;
      }
      addRubyRun(current, first);
    }
    markLineStarts();
  }

  std::vector<Character>& characters() { return characters_; }
  std::vector<Unit>& units() { return units_; }

 private:
  void addCharacter(std::size_t i) {
    if (isParagraphEnd(text_[i])) {
      characters_.push_back({i, 1, QString(), paragraphEndWidth_, true});
      return;
    }
    const std::size_t length = characterLength(text_, i);
    QString text = toQString(std::u16string_view(text_).substr(i, length));
    const qreal advance =
        text == u"\t" ? 4 * base_.horizontalAdvance(QChar(u' ')) : base_.horizontalAdvance(text);
    characters_.push_back({i, length, std::move(text), advance, false});
  }

  void addRubyRun(const RubyRun& run, std::size_t first) {
    const std::size_t count = characters_.size() - first;
    const auto parts = splitRubyParts(run.string);
    if (run.type == kRubyTypeMono && parts.size() == count) {
      for (std::size_t k = 0; k < count; ++k) finish(first + k, 1, toQString(parts[k]));
      return;
    }
    finish(first, count, toQString(run.string));
  }

  // Makes a unit of `count` characters from `first`.
  void finish(std::size_t first, std::size_t count, QString ruby) {
    Unit unit;
    unit.first = first;
    unit.count = count;
    for (std::size_t k = first; k < first + count; ++k) unit.base += characters_[k].advance;
    unit.rubyWidth = ruby.isEmpty() ? 0 : ruby_.horizontalAdvance(ruby);
    unit.ruby = std::move(ruby);
    const Character& last = characters_[first + count - 1];
    unit.endsParagraph = last.paragraphEnd;
    unit.kana = unit.ruby.isEmpty() && count == 1 && last.length == 1 && isKana(text_[last.index]);
    units_.push_back(std::move(unit));
  }

  // Each paragraph goes through ICU on its own; a unit may start a line where ICU allows a break
  // before its first character. Breaks inside a unit are never taken.
  void markLineStarts() {
    LineBreaks breaks;
    std::size_t unit = 0;
    while (unit < units_.size()) {
      std::size_t end = unit;
      while (end < units_.size() && !units_[end].endsParagraph) ++end;
      const std::size_t paragraphStart = characters_[units_[unit].first].index;
      const std::size_t paragraphEnd =
          end < units_.size() ? characters_[units_[end].first].index : text_.size();
      const std::vector<bool> opportunities = breaks.opportunities(
          std::u16string_view(text_).substr(paragraphStart, paragraphEnd - paragraphStart));
      for (std::size_t k = unit + 1; k < end; ++k) {
        units_[k].lineMayStart = opportunities.at(characters_[units_[k].first].index - paragraphStart);
      }
      unit = end + 1;
      if (unit < units_.size()) units_[unit].lineMayStart = true;
    }
  }

  const std::u16string& text_;
  const QFontMetricsF& base_;
  const QFontMetricsF& ruby_;
  qreal paragraphEndWidth_ = 0;
  std::vector<Character> characters_;
  std::vector<Unit> units_;
};

// Where a unit stands on its line: the space its ruby adds to the base, and how far the ruby's
// left end stands left of the base's (negative when the ruby is narrower than the base).
struct Placement {
  qreal extra = 0;
  qreal rubyOverhangLeft = 0;
};

class LineFitter {
 public:
  LineFitter(const std::vector<Character>& characters, const std::vector<Unit>& units, qreal rubyCharacter)
      : characters_(characters), units_(units), rubyCharacter_(rubyCharacter) {}

  // The width of units [first, end) set as one line, with their placements when asked for.
  qreal width(std::size_t first, std::size_t end, std::vector<Placement>* placements = nullptr) const {
    qreal total = 0;
    for (std::size_t k = first; k < end; ++k) {
      const Unit& unit = units_[k];
      Placement placement;
      if (!unit.rubyWiderThanBase()) {
        placement.rubyOverhangLeft = -(unit.base - unit.rubyWidth) / 2;
      } else {
        const qreal left = overhangRoom(k, -1, first, end);
        const qreal right = overhangRoom(k, +1, first, end);
        const qreal over = unit.rubyWidth - unit.base;
        placement.extra = std::max<qreal>(0, over - left - right);
        // Centred where both sides allow it, else leaning to the side that has room.
        placement.rubyOverhangLeft =
            placement.extra > 0 ? left : std::min(left, std::max(over / 2, over - right));
      }
      total += unit.base + placement.extra;
      if (placements != nullptr) placements->push_back(placement);
    }
    return total;
  }

  // Where the line starting at unit `first` ends: as many units as fit in `room`, broken only
  // where a line may start, or at a paragraph end. A run that cannot be broken and is wider than
  // the line is cut between units, so that the text stays inside the window.
  std::size_t fit(std::size_t first, qreal room) const {
    std::size_t end = segmentEnd(first);
    if (fittingWidth(first, end) > room) {
      std::size_t cut = first + 1;
      while (cut < end && fittingWidth(first, cut + 1) <= room) ++cut;
      if (cut + 1 == end && units_[cut].endsParagraph) ++cut;
      return cut;
    }
    while (end < units_.size() && !units_[end - 1].endsParagraph) {
      const std::size_t next = segmentEnd(end);
      if (fittingWidth(first, next) > room) break;
      end = next;
    }
    return end;
  }

 private:
  std::size_t segmentEnd(std::size_t first) const {
    std::size_t end = first + 1;
    while (end < units_.size() && !units_[end - 1].endsParagraph && !units_[end].lineMayStart) ++end;
    return end;
  }

  // A paragraph end at the end of a line stays on it even when it does not fit.
  qreal fittingWidth(std::size_t first, std::size_t end) const {
    if (end > first + 1 && units_[end - 1].endsParagraph) --end;
    return width(first, end);
  }

  // How far the ruby of unit k may reach over its neighbour on side `direction`: up to one ruby
  // character over a plain kana on the same line, never over kanji, another ruby or the line's
  // edge; half the kana when the unit beyond it also wants to overhang it.
  qreal overhangRoom(std::size_t k, int direction, std::size_t first, std::size_t end) const {
    const std::ptrdiff_t neighbour = static_cast<std::ptrdiff_t>(k) + direction;
    if (neighbour < static_cast<std::ptrdiff_t>(first) || neighbour >= static_cast<std::ptrdiff_t>(end))
      return 0;
    const Unit& next = units_[static_cast<std::size_t>(neighbour)];
    if (!next.kana) return 0;
    qreal room = std::min(rubyCharacter_, next.base);
    const std::ptrdiff_t beyond = neighbour + direction;
    if (beyond >= static_cast<std::ptrdiff_t>(first) && beyond < static_cast<std::ptrdiff_t>(end) &&
        units_[static_cast<std::size_t>(beyond)].rubyWiderThanBase()) {
      room = std::min(rubyCharacter_, next.base / 2);
    }
    return room;
  }

  const std::vector<Character>& characters_;
  const std::vector<Unit>& units_;
  qreal rubyCharacter_;
};

}  // namespace

QFont DocumentLayout::baseFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
  font.setPixelSize(22);
  return font;
}

QFont DocumentLayout::rubyFont() {
  QFont font = baseFont();
  font.setPixelSize(11);
  return font;
}

DocumentLayout::DocumentLayout(const Document& document, const QFont& baseFont, const QFont& rubyFont,
                               qreal width)
    : textSize_(document.size()) {
  const QFontMetricsF baseMetrics(baseFont);
  const QFontMetricsF rubyMetrics(rubyFont);
  const qreal rubyBand = rubyMetrics.ascent() + rubyMetrics.descent();
  const qreal baseBand = baseMetrics.ascent() + baseMetrics.descent();
  const qreal lineHeight = rubyBand + baseBand + baseBand / 4;
  const qreal right = std::max(width - kMargin, kMargin + 1);

  UnitBuilder builder(document, baseMetrics, rubyMetrics);
  std::vector<Character>& characters = builder.characters();
  const std::vector<Unit>& units = builder.units();
  const LineFitter fitter(characters, units, rubyMetrics.horizontalAdvance(QChar(u'あ')));

  qreal top = kMargin;
  auto startLine = [&] {
    lines_.push_back({glyphs_.size(), 0, QRectF(kMargin, top, right - kMargin, lineHeight)});
  };
  startLine();
  for (std::size_t first = 0; first < units.size();) {
    const std::size_t end = fitter.fit(first, right - kMargin);
    std::vector<Placement> placements;
    fitter.width(first, end, &placements);
    qreal x = kMargin;
    for (std::size_t k = first; k < end; ++k) {
      const Unit& unit = units[k];
      const Placement& placement = placements[k - first];
      if (!unit.ruby.isEmpty()) {
        const QRectF box(x - placement.rubyOverhangLeft, top, unit.rubyWidth, rubyBand);
        const Character& head = characters[unit.first];
        const Character& tail = characters[unit.first + unit.count - 1];
        rubies_.push_back({head.index, tail.index + tail.length - head.index, unit.ruby, box,
                           QPointF(box.left(), top + rubyMetrics.ascent())});
      }
      // The added space is spread 1:2:1: half a share before the first character and after the
      // last, a whole share between two characters.
      const qreal share = placement.extra / static_cast<qreal>(unit.count);
      for (std::size_t c = unit.first; c < unit.first + unit.count; ++c) {
        Character& character = characters[c];
        Glyph glyph;
        glyph.index = character.index;
        glyph.length = character.length;
        glyph.text = std::move(character.text);
        glyph.cell = QRectF(x, top, character.advance + share, lineHeight);
        glyph.origin = QPointF(x + share / 2, top + rubyBand + baseMetrics.ascent());
        glyph.advance = character.advance;
        glyph.line = lines_.size() - 1;
        glyphs_.push_back(std::move(glyph));
        ++lines_.back().glyphCount;
        x += character.advance + share;
      }
    }
    first = end;
    if (first < units.size() || units[end - 1].endsParagraph) {
      top += lineHeight;
      startLine();
    }
  }
  qreal widest = 0;
  for (const Glyph& glyph : glyphs_) widest = std::max(widest, glyph.cell.right());
  size_ = QSizeF(std::max(widest, right) + kMargin, top + lineHeight + kMargin);
}

std::size_t DocumentLayout::caretIndexAt(QPointF point) const {
  auto line =
      std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return point.y() < l.box.bottom(); });
  if (line == lines_.end()) line = std::prev(lines_.end());
  if (line->glyphCount == 0)
    return line->firstGlyph < glyphs_.size() ? glyphs_[line->firstGlyph].index : textSize_;
  for (std::size_t k = line->firstGlyph; k < line->firstGlyph + line->glyphCount; ++k) {
    const Glyph& glyph = glyphs_[k];
    // A click right of a paragraph end stays on its line, before the end.
    if (point.x() < glyph.cell.center().x() || glyph.text.isEmpty()) return glyph.index;
  }
  const Glyph& last = glyphs_[line->firstGlyph + line->glyphCount - 1];
  return last.index + last.length;
}

QRectF DocumentLayout::caretRect(std::size_t index) const {
  const auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), index,
                                   [](const Glyph& glyph, std::size_t i) { return glyph.index < i; });
  if (at != glyphs_.end()) return QRectF(at->cell.left(), at->cell.top(), 0, at->cell.height());
  const Line& last = lines_.back();
  if (last.glyphCount == 0) return QRectF(last.box.left(), last.box.top(), 0, last.box.height());
  const Glyph& glyph = glyphs_.back();
  return QRectF(glyph.cell.right(), glyph.cell.top(), 0, glyph.cell.height());
}

std::vector<QRectF> DocumentLayout::selectionRects(std::size_t start, std::size_t length) const {
  std::vector<QRectF> rects;
  auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), start,
                             [](const Glyph& glyph, std::size_t i) { return glyph.index < i; });
  for (; at != glyphs_.end() && at->index < start + length; ++at) rects.push_back(at->cell);
  return rects;
}

std::size_t DocumentLayout::lineOfCaret(std::size_t index) const {
  const auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), index,
                                   [](const Glyph& glyph, std::size_t i) { return glyph.index < i; });
  return at != glyphs_.end() ? at->line : lines_.size() - 1;
}

std::size_t DocumentLayout::lineStart(std::size_t index) const {
  const Line& line = lines_[lineOfCaret(index)];
  return line.glyphCount == 0 ? textSize_ : glyphs_[line.firstGlyph].index;
}

std::size_t DocumentLayout::lineEnd(std::size_t index) const {
  const Line& line = lines_[lineOfCaret(index)];
  if (line.glyphCount == 0) return textSize_;
  const Glyph& last = glyphs_[line.firstGlyph + line.glyphCount - 1];
  return last.text.isEmpty() ? last.index : last.index + last.length;
}

std::size_t DocumentLayout::caretIndexOnOtherLine(std::size_t index, int lines, qreal x) const {
  const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(lineOfCaret(index)) + lines;
  if (target < 0) return 0;
  if (target >= static_cast<std::ptrdiff_t>(lines_.size())) return textSize_;
  return caretIndexAt(QPointF(x, lines_[static_cast<std::size_t>(target)].box.center().y()));
}

namespace {

// Always with a decimal point: QGuiApplication sets the C library's locale from the environment,
// and a printf under de_DE would write a comma, which is not JSON.
std::string number(qreal value) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

}  // namespace

std::string layoutJson(const Document& document, int width) {
  const DocumentLayout layout(document, DocumentLayout::baseFont(), DocumentLayout::rubyFont(), width);
  const auto& glyphs = layout.glyphs();
  std::string json = "{\"width\":" + number(width) + ",\"lines\":[";
  std::size_t ruby = 0;
  for (std::size_t l = 0; l < layout.lines().size(); ++l) {
    const DocumentLayout::Line& line = layout.lines()[l];
    std::size_t start = line.firstGlyph < glyphs.size() ? glyphs[line.firstGlyph].index : layout.textSize();
    std::size_t end = start;
    if (line.glyphCount > 0) {
      const DocumentLayout::Glyph& last = glyphs[line.firstGlyph + line.glyphCount - 1];
      end = last.index + last.length;
    }
    if (line.glyphCount == 0) start = end = layout.textSize();
    json += l == 0 ? "{" : ",{";
    json += "\"start\":" + std::to_string(start) + ",\"length\":" + std::to_string(end - start) +
            ",\"top\":" + number(line.box.top()) + ",\"characters\":[";
    for (std::size_t k = line.firstGlyph; k < line.firstGlyph + line.glyphCount; ++k) {
      const DocumentLayout::Glyph& glyph = glyphs[k];
      json += k == line.firstGlyph ? "{" : ",{";
      json += "\"start\":" + std::to_string(glyph.index) + ",\"length\":" + std::to_string(glyph.length) +
              ",\"x\":" + number(glyph.origin.x()) + ",\"advance\":" + number(glyph.advance) + "}";
    }
    json += "],\"rubies\":[";
    bool firstRuby = true;
    // Rubies come in text order, as the lines do; each belongs to the line of its base.
    for (; ruby < layout.rubies().size() && layout.rubies()[ruby].start < end; ++ruby) {
      const DocumentLayout::Ruby& r = layout.rubies()[ruby];
      json += firstRuby ? "{" : ",{";
      firstRuby = false;
      json += "\"start\":" + std::to_string(r.start) + ",\"length\":" + std::to_string(r.length) +
              ",\"x\":" + number(r.box.left()) + ",\"width\":" + number(r.box.width()) +
              ",\"text\":" + jsonString(r.text.toStdU16String()) + "}";
    }
    json += "]}";
  }
  json += "]}";
  return json;
}

}  // namespace orvanta::host
