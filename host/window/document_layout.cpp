// Ruby layout of a host document: characters grouped into unbreakable units (a group-ruby run, a
// character with its own ruby, a plain character), units filled into lines of the view's width.
#include "host/window/document_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <iterator>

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

struct Character {
  std::size_t index;
  std::size_t length;
  QString text;
  qreal advance;
  bool paragraphEnd;
};

// Characters that stay together on one line, with the ruby centred over them.
struct Unit {
  std::vector<Character> characters;
  QString ruby;
  qreal rubyWidth = 0;
  qreal width = 0;
};

class UnitBuilder {
 public:
  UnitBuilder(const Document& document, const QFont& baseFont, const QFont& rubyFont)
      : text_(document.text()), base_(baseFont), ruby_(rubyFont) {
    // A paragraph end is narrow but not empty, so that it can be clicked and shown selected.
    paragraphEndWidth_ = base_.horizontalAdvance(QChar(u' '));
    const std::vector<RubyRun> runs = document.rubyRuns();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text_.size();) {
      while (run < runs.size() && runs[run].start + runs[run].length <= i) ++run;
      const bool inRun = run < runs.size() && runs[run].start <= i && !runs[run].string.empty();
      if (!inRun || isParagraphEnd(text_[i])) {
        Unit unit;
        unit.characters.push_back(character(i));
        i += unit.characters.back().length;
        finish(unit);
        continue;
      }
      // A ruby run never spans a paragraph end on screen: each paragraph's part carries the ruby.
      const RubyRun& current = runs[run];
      std::vector<Character> characters;
      const std::size_t end = current.start + current.length;
      while (i < end && !isParagraphEnd(text_[i])) {
        characters.push_back(character(i));
        i += characters.back().length;
      }
      addRubyRun(current, std::move(characters));
    }
  }

  std::vector<Unit> take() { return std::move(units_); }

 private:
  Character character(std::size_t i) const {
    if (isParagraphEnd(text_[i])) return {i, 1, QString(), paragraphEndWidth_, true};
    const std::size_t length = characterLength(text_, i);
    QString text = toQString(std::u16string_view(text_).substr(i, length));
    const qreal advance =
        text == u"\t" ? 4 * base_.horizontalAdvance(QChar(u' ')) : base_.horizontalAdvance(text);
    return {i, length, std::move(text), advance, false};
  }

  void addRubyRun(const RubyRun& run, std::vector<Character> characters) {
    const auto parts = splitRubyParts(run.string);
    if (run.type == kRubyTypeMono && parts.size() == characters.size()) {
      for (std::size_t k = 0; k < characters.size(); ++k) {
        Unit unit;
        unit.characters.push_back(std::move(characters[k]));
        unit.ruby = toQString(parts[k]);
        finish(unit);
      }
      return;
    }
    Unit unit;
    unit.characters = std::move(characters);
    unit.ruby = toQString(run.string);
    finish(unit);
  }

  void finish(Unit& unit) {
    qreal base = 0;
    for (const Character& c : unit.characters) base += c.advance;
    unit.rubyWidth = unit.ruby.isEmpty() ? 0 : ruby_.horizontalAdvance(unit.ruby);
    unit.width = std::max(base, unit.rubyWidth);
    units_.push_back(std::move(unit));
  }

  const std::u16string& text_;
  QFontMetricsF base_;
  QFontMetricsF ruby_;
  qreal paragraphEndWidth_ = 0;
  std::vector<Unit> units_;
};

}  // namespace

DocumentLayout::DocumentLayout(const Document& document, const QFont& baseFont, const QFont& rubyFont,
                               qreal width)
    : textSize_(document.size()) {
  const QFontMetricsF baseMetrics(baseFont);
  const QFontMetricsF rubyMetrics(rubyFont);
  const qreal rubyBand = rubyMetrics.ascent() + rubyMetrics.descent();
  const qreal baseBand = baseMetrics.ascent() + baseMetrics.descent();
  const qreal lineHeight = rubyBand + baseBand + baseBand / 4;
  const qreal right = std::max(width - kMargin, kMargin + 1);

  std::vector<Unit> units = UnitBuilder(document, baseFont, rubyFont).take();
  qreal x = kMargin;
  qreal top = kMargin;
  lines_.push_back({0, 0, QRectF(kMargin, top, right - kMargin, lineHeight)});
  auto newLine = [&] {
    x = kMargin;
    top += lineHeight;
    lines_.push_back({glyphs_.size(), 0, QRectF(kMargin, top, right - kMargin, lineHeight)});
  };
  for (Unit& unit : units) {
    if (x + unit.width > right && lines_.back().glyphCount > 0) newLine();
    qreal base = 0;
    for (const Character& c : unit.characters) base += c.advance;
    // Ruby wider than its base spreads the base characters evenly under it.
    const qreal extra = (unit.width - base) / static_cast<qreal>(unit.characters.size());
    if (!unit.ruby.isEmpty()) {
      const QRectF box(x + (unit.width - unit.rubyWidth) / 2, top, unit.rubyWidth, rubyBand);
      const Character& first = unit.characters.front();
      const Character& last = unit.characters.back();
      rubies_.push_back({first.index, last.index + last.length - first.index, unit.ruby, box,
                         QPointF(box.left(), top + rubyMetrics.ascent())});
    }
    bool endsParagraph = false;
    for (Character& c : unit.characters) {
      const qreal cellWidth = c.advance + extra;
      Glyph glyph;
      glyph.index = c.index;
      glyph.length = c.length;
      glyph.text = std::move(c.text);
      glyph.cell = QRectF(x, top, cellWidth, lineHeight);
      glyph.origin = QPointF(x + extra / 2, top + rubyBand + baseMetrics.ascent());
      glyph.advance = c.advance;
      glyph.line = lines_.size() - 1;
      glyphs_.push_back(std::move(glyph));
      ++lines_.back().glyphCount;
      x += cellWidth;
      endsParagraph = c.paragraphEnd;
    }
    if (endsParagraph) newLine();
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

}  // namespace orvanta::host
