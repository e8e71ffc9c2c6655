// The contextual reading source: one analysis of each sentence of the whole text, each morpheme's reading
// split over its surface kana by kana, and the scanner's requests answered from it in text order.
#include "reading/contextual_reading_source.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "engine/char_class.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/kana.h"
#include "reading/side_by_side.h"

namespace orvanta::reading {
namespace {

constexpr char16_t kRepeatMark = u'々';

// A sentence longer than this many units (no ordinary one comes near it) is analysed a stretch of
// this length at a time, each keeping the words that end kCutMargin units or more before its cut.
constexpr std::size_t kLongestSentence = 1024;
constexpr std::size_t kCutMargin = 128;

// A text is analysed on more than one thread when each would have at least this many units (some
// hundred lines of prose): a thread costs far less than that, and a shorter text is done at once.
constexpr std::size_t kShortestPart = 32 * 1024;

// Where the parts of `text` to be analysed at once start: the first at 0, each of the others after
// the first line end past its even share of the text. Fewer than `count` when the text has fewer
// line ends.
std::vector<std::size_t> partStarts(std::u16string_view text, unsigned count) {
  std::vector<std::size_t> starts{0};
  for (unsigned i = 1; i < count; ++i) {
    const std::size_t share = text.size() / count * i;
    const std::size_t lineEnd = text.find(u'\n', std::max(share, starts.back()));
    if (lineEnd == std::u16string_view::npos || lineEnd + 1 >= text.size()) break;
    if (lineEnd + 1 > starts.back()) starts.push_back(lineEnd + 1);
  }
  return starts;
}

// The analyses tried for one word: a word with more ways of splitting than this is left to the
// fallback rather than searched further.
constexpr std::size_t kMaxSolutions = 64;

enum class TokenKind {
  Free,    // a kanji run or another non-kana character: reads as one or more kana
  Repeat,  // 々: repeats the reading before it, often voiced (人々 ひとびと)
  Kana,    // a kana: reads as itself; 〆 reads as しめ
  Ke,      // ヶ and its kin: か, が, け or こ (関ヶ原, 一ヶ月, 三ヶ日)
};

struct Token {
  std::size_t start;
  std::size_t length;
  TokenKind kind;
};

bool isKanji(char16_t unit) { return engine::classOf(unit) == engine::CharClass::Kanji; }

// A unit of a kanji run as the scanner makes them with --extended-kanji: any ideograph, the marks
// that continue a run, and the halves of the pairs that hold ideographs and variation selectors.
bool isExtendedRunUnit(char16_t unit) {
  return isKanji(unit) || engine::isExtendedKanji(unit) || engine::continuesKanjiRun(unit) ||
         (unit >= 0xD800 && unit <= 0xDFFF);
}

bool isKanaUnit(char16_t unit) {
  return (unit >= u'\u3041' && unit <= u'\u3096') || (unit >= u'\u30A1' && unit <= u'\u30FA') ||
         unit == u'ー' || unit == u'ゝ' || unit == u'ゞ' || unit == u'ヽ' || unit == u'ヾ';
}

bool isKeMark(char16_t unit) { return unit == u'ヶ' || unit == u'ヵ' || unit == u'ケ' || unit == u'カ'; }

std::u16string hiraganaOf(std::u16string_view text) {
  return platform::toHiragana(platform::toFullWidth(text));
}

std::vector<Token> tokensOf(std::u16string_view surface) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < surface.size();) {
    const char16_t unit = surface[i];
    if (isKanji(unit)) {
      std::size_t end = i + 1;
      while (end < surface.size() && isKanji(surface[end])) ++end;
      tokens.push_back({i, end - i, TokenKind::Free});
      i = end;
      continue;
    }
    TokenKind kind = TokenKind::Free;
    if (unit == kRepeatMark) {
      kind = TokenKind::Repeat;
    } else if (isKeMark(unit) && i > 0 && i + 1 < surface.size() && isKanji(surface[i - 1]) &&
               isKanji(surface[i + 1])) {
      kind = TokenKind::Ke;
    } else if (isKanaUnit(unit) || unit == u'〆') {
      kind = TokenKind::Kana;
    }
    tokens.push_back({i, 1, kind});
    ++i;
  }
  return tokens;
}

// A kana without its voicing mark: が → か, ぱ → は; others unchanged.
char16_t unvoiced(char16_t kana) {
  constexpr std::u16string_view voiced = u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ";
  constexpr std::u16string_view plain = u"かきくけこさしすせそたちつてとはひふへほはひふへほう";
  const std::size_t at = voiced.find(kana);
  return at == std::u16string_view::npos ? kana : plain[at];
}

bool sameUpToVoicing(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  return unvoiced(a.front()) == unvoiced(b.front()) && a.substr(1) == b.substr(1);
}

class Aligner {
 public:
  Aligner(std::u16string_view surface, std::u16string_view reading)
      : surface_(surface), reading_(reading), tokens_(tokensOf(surface)) {}

  std::optional<std::vector<AlignedPiece>> best() {
    if (tokens_.empty()) return std::nullopt;
    lengths_.assign(tokens_.size(), 0);
    search(0, 0);
    if (solutions_.empty()) return std::nullopt;
    // The first solution gives each free piece as little as it can; a solution in which every 々
    // repeats the reading before it is preferred, since that is what the mark means.
    const auto score = [this](const std::vector<std::size_t>& lengths) {
      int value = 0;
      std::size_t at = 0;
      for (std::size_t t = 0; t < tokens_.size(); ++t) {
        if (tokens_[t].kind == TokenKind::Repeat && t > 0 && tokens_[t - 1].kind == TokenKind::Free) {
          const std::u16string_view before = reading_.substr(at - lengths[t - 1], lengths[t - 1]);
          if (sameUpToVoicing(before, reading_.substr(at, lengths[t]))) ++value;
        }
        at += lengths[t];
      }
      return value;
    };
    const std::vector<std::size_t>* chosen = &solutions_.front();
    int chosenScore = score(*chosen);
    for (const auto& solution : solutions_) {
      const int value = score(solution);
      if (value > chosenScore) {
        chosen = &solution;
        chosenScore = value;
      }
    }
    std::vector<AlignedPiece> pieces;
    std::size_t at = 0;
    for (std::size_t t = 0; t < tokens_.size(); ++t) {
      pieces.push_back(
          {tokens_[t].start, tokens_[t].length, std::u16string(reading_.substr(at, (*chosen)[t]))});
      at += (*chosen)[t];
    }
    return pieces;
  }

 private:
  void search(std::size_t token, std::size_t at) {
    if (solutions_.size() >= kMaxSolutions) return;
    if (token == tokens_.size()) {
      if (at == reading_.size()) solutions_.push_back(lengths_);
      return;
    }
    const Token& current = tokens_[token];
    const std::size_t left = reading_.size() - at;
    switch (current.kind) {
      case TokenKind::Kana: {
        const std::u16string expected = surface_[current.start] == u'〆'
                                            ? std::u16string(u"しめ")
                                            : hiraganaOf(surface_.substr(current.start, 1));
        if (reading_.substr(at, expected.size()) != expected) return;
        lengths_[token] = expected.size();
        search(token + 1, at + expected.size());
        return;
      }
      case TokenKind::Ke: {
        if (left == 0) return;
        const char16_t kana = reading_[at];
        if (kana != u'か' && kana != u'が' && kana != u'け' && kana != u'こ') return;
        lengths_[token] = 1;
        search(token + 1, at + 1);
        return;
      }
      case TokenKind::Free:
      case TokenKind::Repeat: {
        // The kana still needed by the tokens after this one bound how much this one may take.
        const std::size_t needed = tokens_.size() - token - 1;
        for (std::size_t length = 1; length + needed <= left; ++length) {
          lengths_[token] = length;
          search(token + 1, at + length);
        }
        return;
      }
    }
  }

  std::u16string_view surface_;
  std::u16string_view reading_;
  std::vector<Token> tokens_;
  std::vector<std::size_t> lengths_;
  std::vector<std::vector<std::size_t>> solutions_;
};

// The reading of a text on its own, as the per-run lookup finds it: the best analysis of just
// this text. A word that the dictionary does not know is read character by character, which is
// closer to the truth than no ruby at all; but when one of its kanji has no reading of its own
// (圧 of 圧痛, 此 of 此の), the text has none: the other characters' readings alone would stand over
// the whole run as if they were its reading (いた over 圧痛).
std::u16string readingAlone(std::u16string_view text) {
  platform::MecabAnalyzer& analyzer = platform::MecabAnalyzer::shared();
  // A long text is analysed a part at a time, up to the first part with a word that has no
  // reading: when one of its kanji has none either, the text has none, and the rest of it need
  // not be analysed (a run of hundreds of thousands of kanji, most of no word of the dictionary).
  std::vector<platform::Morpheme> analysis;
  std::u16string unread;
  analyzer.visitWindows(text, [&](std::vector<platform::Morpheme>& part) {
    for (const platform::Morpheme& morpheme : part) {
      if (!morpheme.reading.empty()) continue;
      for (char16_t unit : morpheme.surface) {
        if (isKanji(unit)) unread.push_back(unit);
      }
    }
    analysis.insert(analysis.end(), std::make_move_iterator(part.begin()),
                    std::make_move_iterator(part.end()));
    return unread.empty();
  });
  for (const char16_t kanji : unread) {
    const auto single = analyzer.parse(std::u16string_view(&kanji, 1));
    if (single.size() != 1 || single.front().reading.empty()) return {};
  }
  if (!unread.empty() && platform::MecabAnalyzer::readWindowByWindow(text)) analysis = analyzer.parse(text);
  std::u16string reading;
  for (const platform::Morpheme& morpheme : analysis) {
    if (!morpheme.reading.empty()) {
      reading += morpheme.reading;
      continue;
    }
    for (char16_t unit : morpheme.surface) {
      if (!isKanji(unit)) {
        reading.push_back(unit);
        continue;
      }
      const auto single = analyzer.parse(std::u16string_view(&unit, 1));
      if (single.size() != 1 || single.front().reading.empty()) return {};
      reading += single.front().reading;
    }
  }
  return hiraganaOf(reading);
}

// A character that is neither kanji nor kana (nor 々, 〆 or a ヶ between kanji): Latin letters,
// digits, symbols. The aligner gives it any number of kana, so the border between it and a kanji
// run beside it in one word (ＪＲ西日本, Ｘ線, ３月) is not fixed by the reading.
bool isOpaque(std::u16string_view surface, std::size_t at) {
  const char16_t unit = surface[at];
  if (isKanji(unit) || isKanaUnit(unit) || unit == kRepeatMark || unit == u'〆') return false;
  return !(isKeMark(unit) && at > 0 && at + 1 < surface.size() && isKanji(surface[at - 1]) &&
           isKanji(surface[at + 1]));
}

// The number of analyses of a kanji run alone whose readings are tried where its border with
// letters or digits must be found.
constexpr int kOwnReadingAnalyses = 5;

// The reading of the kanji piece `index` of a word, taken only from the run's own characters. A
// piece with no letter or digit beside it keeps its aligned reading. Otherwise the kana that the
// run and its unanchored neighbours share are split where one of the run's own readings (its
// analyses alone, best first) fits at the run's end of them: ＪＲ西日本/ジェイアールニシニホン
// gives 西日本 にしにほん, not the いあーるにしにほん of the shortest split, and ３月/サンガツ gives
// 月 がつ. Nothing when no own reading fits, or the run stands between two such neighbours.
std::optional<std::u16string> ownReadingOf(platform::MecabAnalyzer& analyzer, std::u16string_view surface,
                                           const std::vector<AlignedPiece>& pieces, std::size_t index) {
  // Without a letter or a digit in the word, every piece keeps its aligned reading.
  bool anyOpaque = false;
  for (std::size_t at = 0; at < surface.size() && !anyOpaque; ++at) anyOpaque = isOpaque(surface, at);
  if (!anyOpaque) return pieces[index].reading;
  const auto anchored = [&](std::size_t i) {
    return !isOpaque(surface, pieces[i].start) && !isKanji(surface[pieces[i].start]) &&
           surface[pieces[i].start] != kRepeatMark;
  };
  std::size_t first = index;
  while (first > 0 && !anchored(first - 1)) --first;
  std::size_t last = index;
  while (last + 1 < pieces.size() && !anchored(last + 1)) ++last;
  bool opaque = false;
  std::u16string shared;
  for (std::size_t i = first; i <= last; ++i) {
    opaque = opaque || isOpaque(surface, pieces[i].start);
    shared += pieces[i].reading;
  }
  if (!opaque) return pieces[index].reading;
  if (first != index && last != index) return std::nullopt;

  const std::u16string_view run = surface.substr(pieces[index].start, pieces[index].length);
  for (const auto& analysis : analyzer.parseNBest(run, kOwnReadingAnalyses)) {
    std::u16string own;
    bool complete = true;
    for (const platform::Morpheme& morpheme : analysis) {
      complete = complete && !morpheme.reading.empty();
      own += morpheme.reading;
    }
    own = hiraganaOf(own);
    if (!complete || own.empty() || own.size() >= shared.size()) continue;
    if (first == index ? std::u16string_view(shared).starts_with(own)
                       : std::u16string_view(shared).ends_with(own)) {
      return own;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<AlignedPiece>> alignReading(std::u16string_view surface,
                                                      std::u16string_view reading) {
  const std::u16string kana = hiraganaOf(reading);
  if (kana.empty()) return std::nullopt;
  // A word of kanji alone, most words that are asked for, is one piece with the whole reading.
  if (!surface.empty() && std::all_of(surface.begin(), surface.end(), isKanji)) {
    return std::vector<AlignedPiece>{{0, surface.size(), kana}};
  }
  return Aligner(surface, kana).best();
}

std::size_t sentenceEnd(std::u16string_view text, std::size_t start) {
  constexpr std::u16string_view stops = u"。．！？｡";
  constexpr std::u16string_view asciiStops = u".!?";
  constexpr std::u16string_view closers = u"」』）〕］｝〉》】〙〗)]}\"'”’";
  const auto isAny = [](std::u16string_view set, char16_t unit) {
    return set.find(unit) != std::u16string_view::npos;
  };
  const auto isLetterOrDigit = [](char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z') || (unit >= u'０' && unit <= u'９') ||
           (unit >= u'Ａ' && unit <= u'Ｚ') || (unit >= u'ａ' && unit <= u'ｚ');
  };
  const auto isSpace = [](char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\u3000';
  };
  // Most units are none of these: letters, kana and kanji are passed at a glance.
  const auto mayEnd = [](char16_t unit) {
    return unit == u'\n' || unit == u'.' || unit == u'!' || unit == u'?' || unit == u'。' || unit == u'．' ||
           unit == u'！' || unit == u'？' || unit == u'｡';
  };
  for (std::size_t at = start; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (!mayEnd(unit)) continue;
    if (unit == u'\n') return at + 1;
    const bool wide = isAny(stops, unit);
    // A half-width stop ends a sentence after a word, before a space or the end: not the . of a
    // path, a number or a quoted '.', nor the ! of !=.
    if (!wide && !(isAny(asciiStops, unit) && at > start && !isSpace(text[at - 1]) &&
                   (text[at - 1] >= 0x80 || isLetterOrDigit(text[at - 1])))) {
      continue;
    }
    std::size_t end = at + 1;
    while (end < text.size() &&
           (isAny(stops, text[end]) || isAny(asciiStops, text[end]) || isAny(closers, text[end]))) {
      ++end;
    }
    if (end < text.size() && (wide ? isLetterOrDigit(text[end]) : !isSpace(text[end]))) {
      at = end - 1;
      continue;
    }
    return end;
  }
  return text.size();
}

ContextualReadingSource::ContextualReadingSource(std::u16string_view wholeText, bool extendedKanji,
                                                 unsigned threads)
    : text_(wholeText), extendedKanji_(extendedKanji) {
  // Positions are kept in 32 bits: a longer text (over 4 billion characters) is read run by run.
  if (text_.size() > UINT32_MAX) return;
  if (threads == 0) {
    threads = static_cast<unsigned>(std::min<std::size_t>(threadsForCores(), text_.size() / kShortestPart));
  }
  // Every line end ends a sentence, and a sentence is analysed on its own: parts that start after
  // a line end are analysed as the whole text would be.
  const std::vector<std::size_t> starts = partStarts(text_, std::max(1U, threads));
  parts_.resize(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) parts_[i].start = starts[i];
  const auto endOf = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : text_.size(); };
  platform::MecabAnalyzer& analyzer = platform::MecabAnalyzer::shared();
  std::vector<std::unique_ptr<platform::MecabAnalyzer>> siblings;
  for (std::size_t i = 1; i < parts_.size(); ++i) siblings.push_back(analyzer.sibling());
  runSideBySide(parts_.size(), [&](std::size_t i) {
    analysePart(i == 0 ? analyzer : *siblings[i - 1], endOf(i), parts_[i]);
  });
}

void ContextualReadingSource::analysePart(platform::MecabAnalyzer& analyzer, std::size_t partEnd,
                                          Part& part) const {
  // One analysis per sentence: MeCab ends its analysis at line ends, and a whole long text in one
  // lattice would need memory in proportion to all of it. A text without a sentence end for long
  // is analysed a stretch at a time (below).
  const std::u16string_view whole(text_.substr(0, partEnd));
  // Each piece starts on a unit of a kanji run, and most of its reading's kana stand for one or
  // two of them: room for them all at once, since growing moves all that were kept before. What
  // is not used is never touched.
  const auto runUnits = static_cast<std::size_t>(std::count_if(
      whole.begin() + static_cast<std::ptrdiff_t>(part.start), whole.end(),
      [this](char16_t unit) { return isRunUnit(unit); }));
  part.pieces.reserve(runUnits);
  part.readings.reserve(2 * runUnits);
  for (std::size_t start = part.start; start < whole.size();) {
    // The end is looked for no further than a stretch reaches, so that a text without one is
    // not searched to its end for every stretch.
    std::size_t end =
        sentenceEnd(whole.substr(0, std::min(whole.size(), start + kLongestSentence + 1)), start);
    // A stretch cut short of its sentence's end keeps only the words that end well before the
    // cut: a few words before it, MeCab's best path no longer depends on what follows. The next
    // stretch starts after them.
    const bool cut = end - start > kLongestSentence;
    if (cut) {
      end = start + kLongestSentence;
      if (end < whole.size() && whole[end] >= 0xDC00 && whole[end] <= 0xDFFF) --end;  // not inside a pair
    }
    // A stretch without a kanji gives no piece that is ever asked for: it is not analysed.
    const std::u16string_view stretch = whole.substr(start, end - start);
    if (std::none_of(stretch.begin(), stretch.end(), [this](char16_t unit) { return isRunUnit(unit); })) {
      start = end;
      continue;
    }
    const std::size_t keepUntil = cut ? end - kCutMargin : end;
    std::size_t at = start;
    bool kept = false;
    for (const platform::Morpheme& morpheme : analyzer.parse(stretch)) {
      if (morpheme.surface.empty()) continue;
      // MeCab leaves out the spaces between words, so each surface is found from where the one
      // before it ended.
      const std::size_t found = whole.substr(0, end).find(morpheme.surface, at);
      if (found == std::u16string_view::npos) continue;
      // The first word is always kept, so that every stretch moves the analysis on.
      if (kept && found + morpheme.surface.size() > keepUntil) break;
      kept = true;
      at = found + morpheme.surface.size();
      keepPieces(analyzer, morpheme, found, part);
    }
    start = cut && kept ? at : end;
  }
}

void ContextualReadingSource::keepPieces(platform::MecabAnalyzer& analyzer, const platform::Morpheme& morpheme,
                                         std::size_t found, Part& part) const {
  // Only pieces that start on a kanji are ever asked for: a word without one is not aligned.
  if (std::none_of(morpheme.surface.begin(), morpheme.surface.end(),
                   [this](char16_t unit) { return isRunUnit(unit); })) {
    return;
  }
  const auto pieces = alignReading(morpheme.surface, morpheme.reading);
  if (!pieces) return;
  // A run without a reading of its own here is left to the lookup of the run alone.
  for (std::size_t index = 0; index < pieces->size(); ++index) {
    const AlignedPiece& piece = (*pieces)[index];
    if (!isRunUnit(text_[found + piece.start])) continue;
    const auto own = ownReadingOf(analyzer, morpheme.surface, *pieces, index);
    if (!own) continue;
    part.pieces.push_back(StoredPiece{
        static_cast<std::uint32_t>(found + piece.start), static_cast<std::uint32_t>(piece.length),
        static_cast<std::uint32_t>(part.readings.size()), static_cast<std::uint32_t>(own->size())});
    part.readings += *own;
  }
}

bool ContextualReadingSource::isRunUnit(char16_t unit) const {
  return extendedKanji_ ? isExtendedRunUnit(unit) : isKanji(unit);
}

std::optional<std::pair<std::size_t, std::u16string_view>> ContextualReadingSource::pieceAt(
    std::size_t start) const {
  // The last part that starts at or before `start` holds its pieces.
  const auto part = std::upper_bound(parts_.begin(), parts_.end(), start,
                                     [](std::size_t value, const Part& p) { return value < p.start; });
  if (part == parts_.begin()) return std::nullopt;
  const Part& holder = *std::prev(part);
  const auto piece =
      std::lower_bound(holder.pieces.begin(), holder.pieces.end(), start,
                       [](const StoredPiece& p, std::size_t value) { return p.start < value; });
  if (piece == holder.pieces.end() || piece->start != start) return std::nullopt;
  return std::pair<std::size_t, std::u16string_view>{
      piece->length, std::u16string_view(holder.readings).substr(piece->readingAt, piece->readingLength)};
}

std::optional<std::u16string> ContextualReadingSource::runReading(std::size_t start,
                                                                  std::size_t length) const {
  std::u16string reading;
  for (std::size_t at = start; at < start + length;) {
    const auto piece = pieceAt(at);
    if (!piece || piece->first == 0 || at + piece->first > start + length) return std::nullopt;
    reading += piece->second;
    at += piece->first;
  }
  return reading;
}

std::u16string ContextualReadingSource::reading(std::u16string_view text) {
  // A kanji that the dictionary does not know (𠮷) would stand in its own reading, and a symbol
  // (〆 read as itself) in its own: no ruby is better than ruby that shows them again.
  return platform::kanaOnly(readingOfRun(text)).value_or(std::u16string());
}

std::u16string ContextualReadingSource::readingOfRun(std::u16string_view text) {
  std::size_t kanjiCount = 0;
  while (kanjiCount < text.size() && isRunUnit(text[kanjiCount])) ++kanjiCount;
  if (kanjiCount == 0) return readingAlone(text);

  // The scanner asks for the runs in text order, so the next request starts at the next kanji run
  // that holds it.
  const std::u16string_view whole(text_);
  std::size_t found = whole.find(text, cursor_);
  while (found != std::u16string_view::npos && found > 0 && isRunUnit(whole[found - 1])) {
    found = whole.find(text, found + 1);
  }
  if (found == std::u16string_view::npos) return readingAlone(text);
  cursor_ = found + kanjiCount;

  // A request that ends inside a longer run does not come from scanning this text.
  const std::size_t runEnd = found + kanjiCount;
  if (runEnd < whole.size() && isRunUnit(whole[runEnd])) return readingAlone(text);
  const auto reading = runReading(found, kanjiCount);
  if (!reading || reading->empty()) return readingAlone(text);
  return *reading + std::u16string(text.substr(kanjiCount));
}

}  // namespace orvanta::reading
