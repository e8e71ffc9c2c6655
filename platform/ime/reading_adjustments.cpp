// Corrections applied to the readings of every analysis that MeCab gives. IPAdic reads numerals
// digit by digit (三/百/円 as サン ヒャク エン) and a few words by their most frequent sense; ruby
// needs the reading that a typesetter would set in the sentence at hand.
#include "platform/ime/reading_adjustments.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {
namespace {

using std::u16string;
using std::u16string_view;

bool isIdeograph(char16_t unit) {
  return (unit >= u'\u4E00' && unit <= u'\u9FFF') || (unit >= u'\u3400' && unit <= u'\u4DBF') ||
         (unit >= u'\uF900' && unit <= u'\uFAFF');
}

// ---------------------------------------------------------------------------------------------
// Numerals and counters

constexpr u16string_view kDigitChars = u"〇一二三四五六七八九";

bool isNumeralChar(char16_t unit) {
  switch (unit) {
    case u'〇':
    case u'一':
    case u'二':
    case u'三':
    case u'四':
    case u'五':
    case u'六':
    case u'七':
    case u'八':
    case u'九':
    case u'十':
    case u'百':
    case u'千':
    case u'万':
    case u'億':
    case u'兆':
      return true;
    default:
      return false;
  }
}

bool allNumeral(u16string_view text) {
  if (text.empty()) return false;
  for (char16_t unit : text) {
    if (!isNumeralChar(unit)) return false;
  }
  return true;
}

// Numbers from this on are beyond the largest unit that is read (兆): nothing reads them.
constexpr std::int64_t kUnreadNumbers = 10'000'000'000'000'000;

// The value of a number in kanji numerals (二十四, 三千六百, 一万二千), or nothing (also for a row
// of digits too long to read as one number).
std::optional<std::int64_t> valueOf(u16string_view numerals) {
  std::int64_t total = 0, section = 0, current = 0;
  bool digitPending = false;
  for (char16_t unit : numerals) {
    if (const auto digit = kDigitChars.find(unit); digit != u16string_view::npos) {
      if (digitPending && current >= kUnreadNumbers / 10) return std::nullopt;
      current =
          digitPending ? current * 10 + static_cast<std::int64_t>(digit) : static_cast<std::int64_t>(digit);
      digitPending = true;
      continue;
    }
    std::int64_t place = 0;
    switch (unit) {
      case u'十':
        place = 10;
        break;
      case u'百':
        place = 100;
        break;
      case u'千':
        place = 1000;
        break;
      case u'万':
        place = 10'000;
        break;
      case u'億':
        place = 100'000'000;
        break;
      case u'兆':
        place = 1'000'000'000'000;
        break;
      default:
        return std::nullopt;
    }
    // Each term and each sum stays below a few times kUnreadNumbers, far inside 64 bits.
    if (place < 10'000) {
      const std::int64_t count = digitPending ? current : 1;
      if (count >= kUnreadNumbers / place) return std::nullopt;
      section += count * place;
    } else {
      section += digitPending ? current : 0;
      if (section >= kUnreadNumbers / place) return std::nullopt;
      total += (section == 0 ? 1 : section) * place;
      section = 0;
    }
    if (total >= kUnreadNumbers || section >= kUnreadNumbers) return std::nullopt;
    current = 0;
    digitPending = false;
  }
  const std::int64_t value = total + section + (digitPending ? current : 0);
  if (value >= kUnreadNumbers) return std::nullopt;
  return value;
}

constexpr std::array<u16string_view, 10> kDigitReadings = {u"ゼロ", u"イチ", u"ニ",   u"サン", u"ヨン",
                                                           u"ゴ",   u"ロク", u"ナナ", u"ハチ", u"キュウ"};

// A number read aloud, as terms: each term one digit with its place (サンビャク, ジュウ, ゴ) or
// a large unit (マン). Sound changes inside the number (三百 サンビャク, 八千 ハッセン) are made here;
// those at the counter are made by the counter.
struct NumberTerms {
  std::vector<u16string> terms;
  int lastDigit = 0;           // the digit of the last term (1 for 十, 百 and 千 alone)
  std::int64_t lastPlace = 1;  // 1, 10, 100, 1000, or the large unit
};

void appendSection(std::int64_t section, NumberTerms& number) {
  const int thousands = static_cast<int>(section / 1000), hundreds = static_cast<int>(section / 100 % 10),
            tens = static_cast<int>(section / 10 % 10), units = static_cast<int>(section % 10);
  if (thousands) {
    number.terms.push_back(thousands == 1   ? u16string(u"セン")
                           : thousands == 3 ? u16string(u"サンゼン")
                           : thousands == 8 ? u16string(u"ハッセン")
                                            : u16string(kDigitReadings[thousands]) + u"セン");
    number.lastDigit = thousands;
    number.lastPlace = 1000;
  }
  if (hundreds) {
    number.terms.push_back(hundreds == 1   ? u16string(u"ヒャク")
                           : hundreds == 3 ? u16string(u"サンビャク")
                           : hundreds == 6 ? u16string(u"ロッピャク")
                           : hundreds == 8 ? u16string(u"ハッピャク")
                                           : u16string(kDigitReadings[hundreds]) + u"ヒャク");
    number.lastDigit = hundreds;
    number.lastPlace = 100;
  }
  if (tens) {
    number.terms.push_back(tens == 1 ? u16string(u"ジュウ") : u16string(kDigitReadings[tens]) + u"ジュウ");
    number.lastDigit = tens;
    number.lastPlace = 10;
  }
  if (units) {
    number.terms.emplace_back(kDigitReadings[units]);
    number.lastDigit = units;
    number.lastPlace = 1;
  }
}

NumberTerms termsOf(std::int64_t value) {
  NumberTerms number;
  if (value == 0) {
    number.terms.emplace_back(u"ゼロ");
    return number;
  }
  constexpr std::array<std::pair<std::int64_t, u16string_view>, 3> large = {
      {{1'000'000'000'000, u"チョウ"}, {100'000'000, u"オク"}, {10'000, u"マン"}}};
  for (const auto& [unit, name] : large) {
    if (value >= unit) {
      appendSection(value / unit, number);
      number.terms.emplace_back(name);
      number.lastPlace = unit;
      value %= unit;
    }
  }
  appendSection(value, number);
  return number;
}

// How the first sound of a counter changes after the number (本: イッポン, サンボン, ニホン).
enum class SoundClass { None, K, S, T, H };

struct Counter {
  u16string_view surface;
  u16string_view reading;
  SoundClass sound;
  // The counter's first kana after ン (3, 千, 万): voiced (ボン), half-voiced (プン) or as is.
  char16_t afterN;  // u'b', u'p', u'g', u'z' or 0
  // Readings of the last digit 4, 7 and 9 before this counter, when not ヨン, ナナ and キュウ.
  u16string_view four = u"", seven = u"", nine = u"";
};

constexpr Counter kCounters[] = {
    {u"本", u"ホン", SoundClass::H, u'b'},
    {u"匹", u"ヒキ", SoundClass::H, u'b'},
    {u"杯", u"ハイ", SoundClass::H, u'b'},
    {u"分", u"フン", SoundClass::H, u'p'},
    {u"泊", u"ハク", SoundClass::H, u'p'},
    {u"発", u"ハツ", SoundClass::H, u'p'},
    {u"歩", u"ホ", SoundClass::H, u'p'},
    {u"回", u"カイ", SoundClass::K, 0},
    {u"回目", u"カイメ", SoundClass::K, 0},
    {u"階", u"カイ", SoundClass::K, u'g'},
    {u"個", u"コ", SoundClass::K, 0},
    {u"件", u"ケン", SoundClass::K, 0},
    {u"軒", u"ケン", SoundClass::K, u'g'},
    {u"曲", u"キョク", SoundClass::K, 0},
    {u"巻", u"カン", SoundClass::K, 0},
    {u"課", u"カ", SoundClass::K, 0},
    {u"項", u"コウ", SoundClass::K, 0},
    {u"期", u"キ", SoundClass::K, 0},
    {u"期生", u"キセイ", SoundClass::K, 0},
    {u"ヶ月", u"カゲツ", SoundClass::K, 0},
    {u"か月", u"カゲツ", SoundClass::K, 0},
    {u"カ月", u"カゲツ", SoundClass::K, 0},
    {u"ヵ月", u"カゲツ", SoundClass::K, 0},
    {u"箇月", u"カゲツ", SoundClass::K, 0},
    {u"ヶ所", u"カショ", SoundClass::K, 0},
    {u"か所", u"カショ", SoundClass::K, 0},
    {u"カ所", u"カショ", SoundClass::K, 0},
    {u"箇所", u"カショ", SoundClass::K, 0},
    {u"ヶ国", u"カコク", SoundClass::K, 0},
    {u"か国", u"カコク", SoundClass::K, 0},
    {u"カ国", u"カコク", SoundClass::K, 0},
    {u"冊", u"サツ", SoundClass::S, 0},
    {u"歳", u"サイ", SoundClass::S, 0},
    {u"才", u"サイ", SoundClass::S, 0},
    {u"週間", u"シュウカン", SoundClass::S, 0},
    {u"章", u"ショウ", SoundClass::S, 0},
    {u"節", u"セツ", SoundClass::S, 0},
    {u"世紀", u"セイキ", SoundClass::S, 0},
    {u"足", u"ソク", SoundClass::S, u'z'},
    {u"艘", u"ソウ", SoundClass::S, 0},
    {u"社", u"シャ", SoundClass::S, 0},
    {u"通", u"ツウ", SoundClass::T, 0},
    {u"点", u"テン", SoundClass::T, 0},
    {u"頭", u"トウ", SoundClass::T, 0},
    {u"着", u"チャク", SoundClass::T, 0},
    {u"丁目", u"チョウメ", SoundClass::T, 0},
    {u"人", u"ニン", SoundClass::None, 0, u"ヨ", u"シチ"},
    {u"人目", u"ニンメ", SoundClass::None, 0, u"ヨ", u"シチ"},
    {u"時", u"ジ", SoundClass::None, 0, u"ヨ", u"シチ", u"ク"},
    {u"時間", u"ジカン", SoundClass::None, 0, u"ヨ", u"シチ", u"ク"},
    {u"年", u"ネン", SoundClass::None, 0, u"ヨ"},
    {u"年間", u"ネンカン", SoundClass::None, 0, u"ヨ"},
    {u"円", u"エン", SoundClass::None, 0, u"ヨ"},
    {u"月", u"ガツ", SoundClass::None, 0, u"シ", u"シチ", u"ク"},
    {u"日", u"ニチ", SoundClass::None, 0, u"ヨン", u"シチ", u"ク"},
    {u"日間", u"ニチカン", SoundClass::None, 0, u"ヨン", u"シチ", u"ク"},
    {u"日目", u"ニチメ", SoundClass::None, 0, u"ヨン", u"シチ", u"ク"},
    {u"条", u"ジョウ", SoundClass::None, 0, u"", u"シチ"},
    {u"枚", u"マイ", SoundClass::None, 0},
    {u"台", u"ダイ", SoundClass::None, 0},
    {u"度", u"ド", SoundClass::None, 0},
    {u"番", u"バン", SoundClass::None, 0},
    {u"番目", u"バンメ", SoundClass::None, 0},
    {u"号", u"ゴウ", SoundClass::None, 0},
    {u"倍", u"バイ", SoundClass::None, 0},
    {u"名", u"メイ", SoundClass::None, 0},
    {u"話", u"ワ", SoundClass::None, 0},
    {u"秒", u"ビョウ", SoundClass::None, 0},
    // Ordinals of counters (三行目, 二枚目): the counter with 目, read as the counter is.
    {u"行目", u"ギョウメ", SoundClass::None, 0},
    {u"枚目", u"マイメ", SoundClass::None, 0},
    {u"度目", u"ドメ", SoundClass::None, 0},
    {u"本目", u"ホンメ", SoundClass::H, u'b'},
    {u"杯目", u"ハイメ", SoundClass::H, u'b'},
    {u"冊目", u"サツメ", SoundClass::S, 0},
    {u"個目", u"コメ", SoundClass::K, 0},
    {u"脚", u"キャク", SoundClass::K, 0},
    {u"機", u"キ", SoundClass::K, 0},
    {u"隻", u"セキ", SoundClass::S, 0},
    {u"席", u"セキ", SoundClass::S, 0},
    {u"卓", u"タク", SoundClass::T, 0},
    {u"斤", u"キン", SoundClass::K, 0},
    {u"錠", u"ジョウ", SoundClass::None, 0},
    {u"畳", u"ジョウ", SoundClass::None, 0, u"ヨ"},
    {u"畳間", u"ジョウマ", SoundClass::None, 0, u"ヨ"},
    // Native counters: one and two are counted ひと and ふた (一部屋, 二晩); from three on, the
    // number reads as usual.
    {u"部屋", u"ヘヤ", SoundClass::None, 0},
    {u"晩", u"バン", SoundClass::None, 0},
    {u"箱", u"ハコ", SoundClass::None, 0},
    {u"袋", u"フクロ", SoundClass::None, 0},
    {u"皿", u"サラ", SoundClass::None, 0},
};

bool isOneOfCounters(u16string_view surface, std::initializer_list<u16string_view> names) {
  return std::find(names.begin(), names.end(), surface) != names.end();
}

const Counter* counterNamed(u16string_view surface) {
  for (const Counter& counter : kCounters) {
    if (counter.surface == surface) return &counter;
  }
  return nullptr;
}

bool countsNatively(const Counter& counter) {
  return isOneOfCounters(counter.surface, {u"部屋", u"晩", u"箱", u"袋", u"皿"});
}

// Days of the month and counted days that have a reading of their own.
std::optional<u16string_view> dayReading(std::int64_t days) {
  switch (days) {
    case 2:
      return u"フツカ";
    case 3:
      return u"ミッカ";
    case 4:
      return u"ヨッカ";
    case 5:
      return u"イツカ";
    case 6:
      return u"ムイカ";
    case 7:
      return u"ナノカ";
    case 8:
      return u"ヨウカ";
    case 9:
      return u"ココノカ";
    case 10:
      return u"トオカ";
    case 20:
      return u"ハツカ";
    default:
      return std::nullopt;
  }
}

char16_t withSound(char16_t kana, char16_t sound) {
  constexpr u16string_view plain = u"カキクケコサシスセソタチツテトハヒフヘホ";
  constexpr u16string_view voiced = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
  constexpr u16string_view half = u"パピプペポ";
  const std::size_t at = plain.find(kana);
  if (at == u16string_view::npos) return kana;
  if (sound == u'p') return at >= 15 ? half[at - 15] : kana;
  if (sound == u'b' || sound == u'g' || sound == u'z') return voiced[at];
  return kana;
}

// A number and the counter after it, read with the sound changes of both (サンビャク|エン, イッ|ポン).
struct CountedParts {
  u16string number;
  u16string counter;
};

CountedParts countedParts(std::int64_t value, const Counter& counter) {
  NumberTerms number = termsOf(value);
  u16string& last = number.terms.back();
  u16string counterReading(counter.reading);
  const SoundClass sound = counter.sound;
  if (number.lastPlace == 1 && number.terms.size() >= 1) {
    const int digit = number.lastDigit;
    if (digit == 4 && !counter.four.empty()) last = counter.four;
    if (digit == 7 && !counter.seven.empty()) last = counter.seven;
    if (digit == 9 && !counter.nine.empty()) last = counter.nine;
  }
  const bool geminating = sound != SoundClass::None;
  auto geminate = [&] {
    last.back() = u'ッ';
    if (sound == SoundClass::H) counterReading.front() = withSound(counterReading.front(), u'p');
  };
  if (geminating && last.size() >= 2) {
    const bool endsIchiHachi = last.ends_with(u"イチ") || last.ends_with(u"ハチ");
    if (last.ends_with(u"ジュウ") && number.lastPlace == 10) {
      last.back() = u'ッ';  // ジュウ → ジュッ
      if (sound == SoundClass::H) counterReading.front() = withSound(counterReading.front(), u'p');
    } else if (endsIchiHachi && number.lastPlace == 1) {
      geminate();
    } else if ((sound == SoundClass::K || sound == SoundClass::H) &&
               (last.ends_with(u"ロク") || last.ends_with(u"ヒャク") || last.ends_with(u"ビャク") ||
                last.ends_with(u"ピャク"))) {
      geminate();
    } else if (last.back() == u'ン' && counter.afterN != 0 &&
               (last.ends_with(u"サン") || last.ends_with(u"セン") || last.ends_with(u"ゼン") ||
                last.ends_with(u"マン"))) {
      counterReading.front() = withSound(counterReading.front(), counter.afterN);
    } else if (last.ends_with(u"ヨン") && counter.surface == u"分") {
      counterReading.front() = withSound(counterReading.front(), u'p');
    }
  }
  CountedParts parts;
  for (const auto& term : number.terms) parts.number += term;
  parts.counter = std::move(counterReading);
  return parts;
}

// The reading of a number followed by a counter, with the sound changes of both.
u16string countedReading(std::int64_t value, const Counter& counter) {
  CountedParts parts = countedParts(value, counter);
  return parts.number + parts.counter;
}

bool endsWithMonth(u16string_view surface) { return !surface.empty() && surface.back() == u'月'; }

// Words after which 十分 counts minutes, not "enough".
bool followsMinutes(u16string_view next) {
  constexpr u16string_view words[] = {u"ほど",   u"程",   u"くらい", u"ぐらい", u"後",   u"前",   u"間",
                                      u"以内",   u"おき", u"置き",   u"程度",   u"遅れ", u"ごと", u"毎",
                                      u"足らず", u"弱",   u"余り",   u"近く",   u"ずつ", u"後に"};
  for (auto word : words) {
    if (next == word) return true;
  }
  return false;
}

bool isArabicDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'０' && unit <= u'９');
}

bool isGroupSeparator(char16_t unit) { return unit == u',' || unit == u'，'; }

bool allArabic(u16string_view text) {
  if (text.empty()) return false;
  for (char16_t unit : text) {
    if (!isArabicDigit(unit) && !isGroupSeparator(unit)) return false;
  }
  return true;
}

// The value of a number in Arabic digits, with or without separators of thousands (2024, １０,
// 3,000), or nothing.
std::optional<std::int64_t> arabicValue(u16string_view text) {
  if (text.empty() || !isArabicDigit(text.front()) || !isArabicDigit(text.back())) return std::nullopt;
  std::int64_t value = 0;
  std::size_t digits = 0, group = 0;
  bool grouped = false;
  for (char16_t unit : text) {
    if (isGroupSeparator(unit)) {
      if (grouped ? group != 3 : group > 3) return std::nullopt;
      grouped = true;
      group = 0;
      continue;
    }
    if (++digits > 15) return std::nullopt;
    ++group;
    value = value * 10 + (unit >= u'０' ? unit - u'０' : unit - u'0');
  }
  if (grouped && group != 3) return std::nullopt;
  return value;
}

// A number in Arabic digits and the counter after it (10分, ３本, 2024年). The digits are not kanji,
// so the scanner asks for the counter alone: the digits and the counter stay two morphemes, the
// counter read as the number before it makes it (10分: ジュッ|プン). Readings that do not split
// over the two (1日 ツイタチ, 1人 ヒトリ, 20歳 ハタチ) give the counter its plain reading. Returns
// the number of morphemes of `analysis` from `i` that were read into `out`, or 0 when they are not
// a number in digits.
std::size_t readDigitsWithCounter(std::vector<Morpheme>& analysis, std::size_t i,
                                  std::vector<Morpheme>& out) {
  u16string digits;
  std::size_t next = i;
  while (next < analysis.size() && allArabic(analysis[next].surface)) digits += analysis[next++].surface;
  const Counter* counter = nullptr;
  std::size_t counterMorphemes = 0;
  if (next < analysis.size()) {
    const u16string& surface = analysis[next].surface;
    std::size_t prefix = 0;
    while (prefix < surface.size() && isArabicDigit(surface[prefix])) ++prefix;
    if (prefix > 0 && prefix < surface.size()) {
      // Digits and counter as one word of the dictionary (４月, １２月).
      if ((counter = counterNamed(u16string_view(surface).substr(prefix)))) {
        digits += surface.substr(0, prefix);
        counterMorphemes = 1;
      }
    } else if (prefix == 0 && !digits.empty()) {
      if ((counter = counterNamed(surface))) {
        counterMorphemes = 1;
      } else if (next + 1 < analysis.size() &&
                 (counter = counterNamed(surface + analysis[next + 1].surface))) {
        counterMorphemes = 2;  // a counter that MeCab splits (ヶ / 月)
      }
    }
  }
  if (digits.empty() || !isArabicDigit(digits.front()) || (!counter && next == i)) return 0;
  const auto value = counter ? arabicValue(digits) : std::nullopt;
  if (counter && !value) {
    out.push_back(std::move(analysis[i]));  // the digits after a misplaced separator may still count
    return 1;
  }
  const bool month = counter && counter->surface == u"月";
  if (!counter || (month && (*value < 1 || *value > 12))) {
    for (std::size_t at = i; at < next; ++at) out.push_back(std::move(analysis[at]));
    return next - i;
  }
  CountedParts parts;
  const u16string_view surface = counter->surface;
  if (surface == u"日" || surface == u"日間" || surface == u"日目") {
    const u16string_view rest = counter->reading.substr(2);  // カン, メ or nothing
    u16string day;
    if (const auto own = dayReading(*value)) {
      day = *own;
    } else if (*value > 10 && *value % 10 == 4) {
      for (const auto& term : termsOf(*value - 4).terms) day += term;
      day += u"ヨッカ";
    }
    if (!day.empty()) {
      parts.number = day.substr(0, day.size() - 1);
      parts.counter = u"カ" + u16string(rest);
    } else {
      parts = countedParts(*value, *counter);
    }
  } else {
    parts = countedParts(*value, *counter);
  }
  out.push_back(Morpheme{std::move(digits), std::move(parts.number)});
  // A counter that starts with a kana (ヶ月, か所) is split there, so that its kanji gets the rest.
  const char16_t first = surface.front();
  if (!(first >= u'\u4E00' && first <= u'\u9FFF') && surface.size() > 1) {
    out.push_back(Morpheme{u16string(surface.substr(0, 1)), parts.counter.substr(0, 1)});
    out.push_back(Morpheme{u16string(surface.substr(1)), parts.counter.substr(1)});
  } else {
    out.push_back(Morpheme{u16string(surface), parts.counter});
  }
  return next - i + counterMorphemes;
}

// Replaces each number and the counter after it by one morpheme with their reading.
std::vector<Morpheme> readNumbers(std::vector<Morpheme> analysis) {
  // Most analyses hold no number at all: they are left as they are, without being moved.
  const bool anyNumber = std::any_of(analysis.begin(), analysis.end(), [](const Morpheme& word) {
    return std::any_of(word.surface.begin(), word.surface.end(),
                       [](char16_t unit) { return isNumeralChar(unit) || isArabicDigit(unit); });
  });
  if (!anyNumber) return analysis;
  std::vector<Morpheme> out;
  out.reserve(analysis.size());
  for (std::size_t i = 0; i < analysis.size();) {
    if (const std::size_t used = readDigitsWithCounter(analysis, i, out)) {
      i += used;
      continue;
    }
    // The numerals: whole morphemes of numerals, then perhaps one that is numerals and a counter.
    u16string numerals;
    std::size_t next = i;
    while (next < analysis.size() && allNumeral(analysis[next].surface) &&
           analysis[next].wordClass != WordClass::ProperNoun) {
      numerals += analysis[next++].surface;
    }
    const Counter* counter = nullptr;
    u16string counterSurface;
    std::size_t counterMorphemes = 0;
    if (next < analysis.size() && analysis[next].wordClass != WordClass::ProperNoun) {
      const u16string& surface = analysis[next].surface;
      std::size_t prefix = 0;
      while (prefix < surface.size() && isNumeralChar(surface[prefix])) ++prefix;
      if ((prefix > 0 || !numerals.empty()) && prefix < surface.size()) {
        // A counter that MeCab splits (畳 / 間, ヶ / 月, 一行 / 目): after whole numerals the longer
        // counter wins over its first part; in a word that starts with numerals (一行 イッコウ, 一人
        // ヒトリ) the word's own counter comes first.
        const u16string rest = surface.substr(prefix);
        const Counter* split =
            next + 1 < analysis.size() ? counterNamed(rest + analysis[next + 1].surface) : nullptr;
        const Counter* single = counterNamed(rest);
        if (split != nullptr && (prefix == 0 || single == nullptr)) {
          counter = split;
          numerals += surface.substr(0, prefix);
          counterSurface = rest + analysis[next + 1].surface;
          counterMorphemes = 2;
        } else if ((counter = single)) {
          numerals += surface.substr(0, prefix);
          counterSurface = rest;
          counterMorphemes = 1;
        }
      }
    }
    const auto value = numerals.empty() ? std::nullopt : valueOf(numerals);
    const std::size_t numeralMorphemes = next - i;
    if (!value || (!counter && numeralMorphemes < 2)) {
      out.push_back(std::move(analysis[i]));
      ++i;
      continue;
    }
    const std::size_t used = numeralMorphemes + counterMorphemes;
    const u16string before = out.empty() ? u16string() : out.back().surface;
    const u16string after = i + used < analysis.size() ? analysis[i + used].surface : u16string();
    Morpheme merged;
    merged.surface = numerals + counterSurface;
    if (!counter) {
      for (const auto& term : termsOf(*value).terms) merged.reading += term;
    } else if (counter->surface == u"日" || counter->surface == u"日間" || counter->surface == u"日目") {
      const u16string_view rest = counter->reading.substr(2);  // カン, メ or nothing
      if (*value == 1) {
        merged.reading = (counter->surface == u"日" && endsWithMonth(before)) ? u"ツイタチ" : u"イチニチ";
        merged.reading += rest;
      } else if (const auto day = dayReading(*value)) {
        merged.reading = u16string(*day) + u16string(rest);
      } else if (*value > 10 && *value % 10 == 4) {
        for (const auto& term : termsOf(*value - 4).terms) merged.reading += term;
        merged.reading += u"ヨッカ";
        merged.reading += rest;
      } else {
        merged.reading = countedReading(*value, *counter);
      }
    } else if (countsNatively(*counter) && (*value == 1 || *value == 2)) {
      merged.reading = (*value == 1 ? u16string(u"ヒト") : u16string(u"フタ")) + u16string(counter->reading);
    } else if ((counter->surface == u"人" || counter->surface == u"人目") && (*value == 1 || *value == 2)) {
      merged.reading = *value == 1 ? u"ヒトリ" : u"フタリ";
      if (counter->surface == u"人目") merged.reading += u"メ";
    } else if ((counter->surface == u"歳" || counter->surface == u"才") && *value == 20) {
      merged.reading = u"ハタチ";
    } else if (counter->surface == u"月" && (*value < 1 || *value > 12)) {
      for (const auto& term : termsOf(*value).terms) merged.reading += term;
      merged.reading += u"ゲツ";
    } else if (counter->surface == u"分" && *value == 10 && numerals == u"十" && !before.ends_with(u"時") &&
               !followsMinutes(after)) {
      merged.reading = u"ジュウブン";  // enough, not ten minutes
    } else {
      merged.reading = countedReading(*value, *counter);
    }
    out.push_back(std::move(merged));
    i += used;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Words read by the sentence

// The value of a number written in digits (4, １２), or nothing.
std::optional<std::int64_t> digitsValue(u16string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t unit : text) {
    if (unit >= u'0' && unit <= u'9') {
      value = value * 10 + (unit - u'0');
    } else if (unit >= u'０' && unit <= u'９') {
      value = value * 10 + (unit - u'０');
    } else {
      return std::nullopt;
    }
  }
  return value;
}

bool isOneOf(u16string_view word, std::initializer_list<u16string_view> words) {
  for (auto candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

bool isKanaUnit(char16_t unit) { return unit >= u'\u3041' && unit <= u'\u30FA'; }

// Nouns that take rendaku as the second part of a compound after a verb's stem, with their
// voiced reading. Nouns that resist it there (手 of 聞き手, 物 of 飲み物, 鳥 of 焼き鳥 but not of
// 渡り鳥, 木 of 積み木) are not listed.
u16string_view rendakuAfterStem(u16string_view noun) {
  constexpr std::pair<u16string_view, u16string_view> nouns[] = {
      {u"声", u"ゴエ"}, {u"話", u"バナシ"}, {u"口", u"グチ"},   {u"皿", u"ザラ"}, {u"箸", u"バシ"},
      {u"紙", u"ガミ"}, {u"袋", u"ブクロ"}, {u"薬", u"グスリ"}, {u"舟", u"ブネ"}, {u"船", u"ブネ"},
      {u"橋", u"バシ"}, {u"事", u"ゴト"},   {u"鶴", u"ヅル"},   {u"竿", u"ザオ"}, {u"傘", u"ガサ"},
      {u"草", u"グサ"}, {u"棚", u"ダナ"},   {u"玉", u"ダマ"},   {u"箱", u"バコ"}, {u"寿司", u"ズシ"},
  };
  for (const auto& [surface, reading] : nouns) {
    if (surface == noun) return reading;
  }
  return {};
}

void readWordsInContext(std::vector<Morpheme>& analysis) {
  const auto surface = [&](std::ptrdiff_t at) -> u16string_view {
    return at >= 0 && at < static_cast<std::ptrdiff_t>(analysis.size()) ? u16string_view(analysis[at].surface)
                                                                        : u16string_view();
  };
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(analysis.size()); ++i) {
    Morpheme& word = analysis[i];
    const u16string_view self = word.surface;
    // Every word below is written with a kanji; particles and punctuation, half of any text, are
    // only looked at as neighbours.
    if (std::none_of(self.begin(), self.end(), isIdeograph)) continue;
    // IPAdic spells 預ける アヅケル, in the kana of before 1946; ruby follows today's spelling.
    if (self.starts_with(u"預") && word.reading.starts_with(u"アヅ")) word.reading.replace(0, 2, u"アズ");
    // 日本 reads ニホン in running text; ニッポン is a choice of style, not the default.
    if (self == u"日本" && word.reading == u"ニッポン") word.reading = u"ニホン";
    if (self.starts_with(u"日本") && word.reading.starts_with(u"ニッポン"))
      word.reading.replace(0, 4, u"ニホン");
    // Throughout: 一日中, 世界中, 部屋中 read ジュウ.
    if (self == u"中" && word.reading == u"チュウ" &&
        isOneOf(surface(i - 1),
                {u"一日", u"一年", u"一晩", u"一晩中", u"世界", u"日本", u"国",   u"町", u"体", u"家",
                 u"部屋", u"夜",   u"今日", u"今年",   u"一生", u"学校", u"会社", u"村", u"島", u"家中"})) {
      word.reading = u"ジュウ";
    }
    // 親 as a prefix of a word in katakana is おや (親プロセス, 親ディレクトリ, 親クラス); IPAdic
    // gives it the シン of 親米 and 親日, which stand before kanji.
    if (self == u"親" && word.reading == u"シン" && !surface(i + 1).empty() &&
        surface(i + 1).front() >= u'ァ' && surface(i + 1).front() <= u'ヺ') {
      word.reading = u"オヤ";
    }
    // 人気のない道: no one about.
    if (self == u"人気" && surface(i + 1) == u"の" &&
        isOneOf(surface(i + 2), {u"ない", u"無い", u"なさ", u"無さ"})) {
      word.reading = u"ヒトケ";
    }
    // 大人気ない: childish; 大人気 alone is great popularity.
    if ((self == u"大人気" || self == u"大人げ") &&
        isOneOf(surface(i + 1), {u"ない", u"なく", u"なさ", u"無い"})) {
      word.reading = self == u"大人気" ? u"オトナゲ" : word.reading;
    }
    // AとBの間, 若者の間で: between, among.
    if (self == u"間" && word.reading == u"マ" && surface(i - 1) == u"の" &&
        !isOneOf(surface(i - 2),
                 {u"茶", u"床", u"束", u"いつ", u"居", u"客", u"板", u"鬼", u"洋", u"和", u"知ら"})) {
      word.reading = u"アイダ";
    }
    // 気に入る.
    if (self.starts_with(u"入") && word.reading.starts_with(u"ハイ") && surface(i - 1) == u"に" &&
        surface(i - 2) == u"気") {
      word.reading.replace(0, 2, u"イ");
    }
    // 初日の出: the first sunrise of the year.
    if (self == u"初日" && surface(i + 1) == u"の" && surface(i + 2) == u"出") {
      word.reading = u"ハツヒ";
      analysis[i + 2].reading = u"デ";
    }
    // 夜が更ける, 夜が明ける.
    if (self == u"夜" && surface(i + 1) == u"が" &&
        (surface(i + 2).starts_with(u"更け") || surface(i + 2).starts_with(u"明け"))) {
      word.reading = u"ヨ";
    }
    // 後で: later, afterwards (あとで); IPAdic gives the bound noun 後 its literary ノチ there too.
    if (self == u"後" && word.reading == u"ノチ" && surface(i + 1) == u"で") word.reading = u"アト";
    // 行った is 行く when it has a goal or a means of travel, 行う when it has an object.
    if (self == u"行っ" && word.reading == u"オコナッ") {
      const bool goal = isOneOf(surface(i - 1), {u"へ", u"まで", u"に"});
      const bool means = surface(i - 1) == u"で" &&
                         isOneOf(surface(i - 2), {u"電車", u"車", u"バス", u"自転車", u"飛行機", u"船",
                                                  u"徒歩", u"新幹線", u"タクシー", u"歩き"});
      if (goal || means) word.reading = u"イッ";
    }
    // 雨が降りそうだ: rain falls (降る), nobody gets off (降りる).
    if (self == u"降り" && word.reading == u"オリ" &&
        (isOneOf(surface(i - 2), {u"雨", u"雪", u"大雨", u"大雪", u"小雨", u"雹", u"霰"}) ||
         isOneOf(surface(i - 1), {u"雨", u"雪"}))) {
      word.reading = u"フリ";
    }
    // 希望を抱く: feelings are held (いだく), children are held (だく).
    if (self.starts_with(u"抱") && word.reading.starts_with(u"ダ") && surface(i - 1) == u"を" &&
        isOneOf(surface(i - 2),
                {u"希望", u"夢",   u"疑問", u"不安",   u"疑い",   u"思い",   u"野望", u"理想", u"関心",
                 u"好意", u"敬意", u"恐れ", u"危機感", u"不信感", u"違和感", u"期待", u"志",   u"大志",
                 u"誇り", u"憧れ", u"反感", u"感情",   u"興味",   u"恐怖",   u"願い", u"疑念", u"愛情"})) {
      word.reading.replace(0, 1, u"イダ");
    }
    // 長押しする: to press and hold (a beam over a door is 長押 なげし only on its own).
    if (self == u"長押" && isOneOf(surface(i + 1), {u"し", u"する", u"さ", u"せ"})) word.reading = u"ナガオ";
    // Things that are done to: 洗濯物, 忘れ物.
    if (self == u"物" && word.reading == u"ブツ" &&
        isOneOf(surface(i - 1),
                {u"洗濯", u"忘れ", u"落とし", u"贈り", u"届け", u"預かり", u"洗い", u"干し", u"探し"})) {
      word.reading = u"モノ";
    }
    // 大勢の人: many people (the trend of things is 大勢 たいせい).
    if (self == u"大勢" && isOneOf(surface(i + 1), {u"の", u"で", u"いる", u"い"}))
      word.reading = u"オオゼイ";
    // 一枚上手: a cut above; 舞台の上手: stage right.
    if (self == u"上手" && (surface(i - 1).ends_with(u"枚"))) word.reading = u"ウワテ";
    if ((self == u"上手" || self == u"下手") && surface(i - 1) == u"の" && surface(i - 2) == u"舞台") {
      word.reading = self == u"上手" ? u"カミテ" : u"シモテ";
    }
    // 今日の社会, 今日では: nowadays.
    if (self == u"今日" && word.reading == u"キョウ" &&
        ((surface(i + 1) == u"で" && surface(i + 2) == u"は") ||
         (surface(i + 1) == u"に" && surface(i + 2).starts_with(u"至")) ||
         (surface(i + 1) == u"の" &&
          isOneOf(surface(i + 2), {u"日本", u"社会", u"世界", u"状況", u"情勢", u"時代", u"国際", u"日本社会",
                                   u"国際社会", u"文明"})))) {
      word.reading = u"コンニチ";
    }
    // 店が開いている: open (あく); 会議を開いている has an object and stays ひらく.
    if (self == u"開い" && word.reading == u"ヒライ" && surface(i + 1) == u"て" &&
        isOneOf(surface(i + 2), {u"いる", u"い", u"いた", u"おり"}) && surface(i - 1) != u"を") {
      word.reading = u"アイ";
    }
    // The cold air mass of the weather report; 寒気がする is a chill.
    if (self == u"寒気" && word.reading == u"サムケ" &&
        ((isOneOf(surface(i + 1), {u"が", u"の"}) &&
          isOneOf(surface(i + 2),
                  {u"流れ込み", u"流れ込ん", u"流れ込む", u"南下", u"流入", u"影響", u"入り込"})) ||
         isOneOf(surface(i - 1), {u"強い", u"上空", u"冬型"}))) {
      word.reading = u"カンキ";
    }
    // 入力した値, 値を設定する: a value, not a price.
    if (self == u"値" && word.reading == u"ネ" &&
        (surface(i - 1) == u"た" ||
         (surface(i + 1) == u"を" &&
          isOneOf(surface(i + 2), {u"入力", u"設定", u"指定", u"変更", u"代入", u"返す"})))) {
      word.reading = u"アタイ";
    }
    // 正しくない: not correct (まさしく, "exactly", is never denied).
    if (self == u"正しく" && word.reading == u"マサシク" &&
        isOneOf(surface(i + 1), {u"ない", u"なかっ", u"なく", u"なけれ", u"あり", u"は"})) {
      word.reading = u"タダシク";
    }
    // 臭いがする: a smell (におい), not the adjective.
    if (self == u"臭い" && word.reading == u"クサイ" && isOneOf(surface(i + 1), {u"が", u"を"}) &&
        isOneOf(surface(i + 2), {u"する", u"し", u"した", u"かい", u"嗅い", u"嗅ぐ", u"消す", u"消し"})) {
      word.reading = u"ニオイ";
    }
    // 長い間, 短い間: a stretch of time (MeCab reads the 間 of 間がない, an interval).
    if (self == u"間" && word.reading == u"マ" &&
        isOneOf(surface(i - 1), {u"長い", u"短い", u"永い", u"長き", u"しばらく", u"暫く"})) {
      word.reading = u"アイダ";
    }
    // 入る after a verb's stem is the いる of compound verbs (吹き入る, 聞き入る, 見入る, 恐れ入る,
    // 立ち入る); はいる stands alone.
    if (self.starts_with(u"入") && word.reading.starts_with(u"ハイ") && i > 0 &&
        analysis[i - 1].wordClass == WordClass::VerbStem) {
      word.reading.replace(0, 2, u"イ");
    }
    // 何人も、: no one, whoever (the なんぴと of statutes); 何人も来た counts people.
    if (self == u"何" && surface(i + 1) == u"人" && surface(i + 2) == u"も" && surface(i + 3) == u"、") {
      word.reading = u"ナン";
      analysis[i + 1].reading = u"ピト";
    }
    // 上手から, 下手へ: the sides of a stage or of a slope (a skill has no place to come from).
    if ((self == u"上手" || self == u"下手") && isOneOf(surface(i + 1), {u"から", u"へ"}) &&
        !surface(i - 1).ends_with(u"枚")) {
      word.reading = self == u"上手" ? u"カミテ" : u"シモテ";
    }
    // ゴミを分別する: to sort (ぶんべつ); 分別がある, 分別のない: discretion (ふんべつ).
    if (self == u"分別" && word.reading == u"フンベツ" &&
        isOneOf(surface(i + 1), {u"し", u"する", u"さ", u"され", u"せ", u"収集", u"回収"})) {
      word.reading = u"ブンベツ";
    }
    // 都 after a word that is not a noun (古き都, 京の都, 花の都) is the capital, みやこ; after a
    // name it is the suffix と of 東京都.
    if (self == u"都" && word.reading == u"ト") {
      const u16string_view before = surface(i - 1);
      if (before.empty() || isOneOf(before, {u"の", u"、", u"。"}) ||
          (before.back() >= u'\u3041' && before.back() <= u'\u3096')) {
        word.reading = u"ミヤコ";
      }
    }
    // 我 before a particle other than が is われ (我は, 我も, 我を); 我が is the possessive わが.
    if (self == u"我" && word.reading == u"ワガ" &&
        isOneOf(surface(i + 1), {u"は", u"も", u"を", u"に", u"と", u"こそ", u"ら", u"、"})) {
      word.reading = u"ワレ";
    }
    // 初日を拝む: the first sunrise of the year.
    if (self == u"初日" && surface(i + 1) == u"を" && surface(i + 2).starts_with(u"拝"))
      word.reading = u"ハツヒ";
    // 心中お察しします, 心中を察する: one's feelings (しんちゅう); 心中する is a double suicide.
    if (self == u"心中" && word.reading == u"シンジュウ" &&
        (surface(i + 1) == u"お" || surface(i + 1).starts_with(u"察") ||
         (surface(i + 1) == u"を" && surface(i + 2).starts_with(u"察")) ||
         isOneOf(surface(i + 1), {u"穏やか", u"複雑"}))) {
      word.reading = u"シンチュウ";
    }
    // 一見の客, 一見さん: a first-time customer.
    if (self == u"一見" &&
        ((surface(i + 1) == u"の" && surface(i + 2) == u"客") || surface(i + 1) == u"さん")) {
      word.reading = u"イチゲン";
    }
    // 目下の者: one's inferiors; 目下のところ: at present.
    if (self == u"目下" && surface(i + 1) == u"の" &&
        isOneOf(surface(i + 2), {u"者", u"人", u"相手", u"人間"})) {
      word.reading = u"メシタ";
    }
    // 日本画の大家, 書道の大家: a master (たいか); アパートの大家 is the landlord.
    if (self == u"大家" && word.reading == u"オオヤ" && surface(i - 1) == u"の" && !surface(i - 2).empty() &&
        u16string_view(u"画学道楽芸術界論壇").find(surface(i - 2).back()) != u16string_view::npos) {
      word.reading = u"タイカ";
    }
    // 仏 standing alone before a particle is the Buddha, ほとけ; フツ is France in compounds (日仏,
    // 仏大統領).
    if (self == u"仏" && word.reading == u"フツ" &&
        isOneOf(surface(i + 1), {u"の", u"に", u"を", u"が", u"は", u"も", u"様", u"さま", u"と"}) &&
        (i == 0 || !isIdeograph(surface(i - 1).back()))) {
      word.reading = u"ホトケ";
    }
    // 此 (こ of これ, この, ここ), which IPAdic does not know.
    if (self == u"此" && word.reading.empty() && isOneOf(surface(i + 1), {u"の", u"れ", u"処", u"所"})) {
      word.reading = u"コ";
    }
    // 明日へ, 明日への希望: the future (あす).
    if (self == u"明日" && surface(i + 1) == u"へ") word.reading = u"アス";
    // 4月, １２月: the month of a date written in digits (MeCab reads the 月 as the moon).
    if (self == u"月" && word.reading == u"ツキ") {
      const auto month = digitsValue(surface(i - 1));
      if (month && *month >= 1 && *month <= 12) word.reading = u"ガツ";
    }
    // 人 after a noun of an act names the one who does it or undergoes it and reads にん (相続人,
    // 保証人, 管理人, 申請人, 通訳人); after other nouns it names a people or a kind and stays
    // じん (外国人, 知識人, 現代人). The parties of legal prose whose first part IPAdic does not
    // class as an act (被告人, 受取人, 名宛人, 立会人, 管財人, 引受人) read にん too.
    if (self == u"人" && word.reading == u"ジン" && word.wordClass == WordClass::NounSuffix && i > 0 &&
        (analysis[i - 1].wordClass == WordClass::VerbalNoun ||
         isOneOf(surface(i - 1), {u"被告", u"受取", u"名宛", u"立会", u"管財", u"引受"}))) {
      word.reading = u"ニン";
    }
    // 甲 as a word of its own is こう: the first of a series (甲乙丙, 甲種), the first party of a
    // contract, the back of the hand (手の甲) or a shell; the helmet かぶと is written 兜 or 冑.
    if (self == u"甲" && word.reading == u"カブト") word.reading = u"コウ";
    // 影 right after a noun of an act is the shadow it casts on an image and reads えい (浸潤影,
    // 亢進影 of radiology reports); IPAdic knows it only as the word かげ.
    // A noun of a finding, two kanji or more, casts one too (腫瘤影, 結節影).
    if (self == u"影" && word.reading == u"カゲ" && i > 0 && !surface(i - 1).empty() &&
        !isKanaUnit(surface(i - 1).back()) &&
        (analysis[i - 1].wordClass == WordClass::VerbalNoun ||
         (surface(i - 1).size() >= 2 && std::all_of(surface(i - 1).begin(), surface(i - 1).end(),
                                                    [](char16_t u) { return isIdeograph(u); })))) {
      word.reading = u"エイ";
    }
    // A noun right after a verb's stem makes a compound with it, and the nouns that take rendaku
    // there take it (飲み薬 ぐすり, 取り皿 ざら, 話し声 ごえ, 割り箸 ばし); IPAdic analyses such a
    // compound that it lacks as two words and reads the noun as it stands alone. Not after a
    // stem that has its own object or subject before it (本を読み話を聞く: two clauses).
    if (i > 0 && analysis[i - 1].wordClass == WordClass::VerbStem && !surface(i - 1).empty() &&
        isKanaUnit(surface(i - 1).back()) && !isOneOf(surface(i - 2), {u"を", u"が"})) {
      if (const u16string_view voiced = rendakuAfterStem(self); !voiced.empty()) word.reading = voiced;
    }
    // Nouns that take rendaku after any noun of a compound, which IPAdic splits: 食品会社
    // がいしゃ, 稲荷寿司 ずし, 仮止め どめ, 歯止め, 通行止め, 本締め じめ, 元締め. Only after a
    // word that ends in a kanji: after a verb's stem 止め and 締め are verbs (受け止める, 引き締め).
    if (i > 0 && !surface(i - 1).empty() && isIdeograph(surface(i - 1).back()) && surface(i - 1) != u"各") {
      constexpr std::pair<u16string_view, u16string_view> voicedAfterNoun[] = {
          {u"会社", u"ガイシャ"}, {u"寿司", u"ズシ"},     {u"止め", u"ドメ"}, {u"締め", u"ジメ"},
          {u"詰め", u"ヅメ"},     {u"詰まり", u"ヅマリ"}, {u"塚", u"ヅカ"}};
      for (const auto& [noun, voiced] : voicedAfterNoun) {
        if (self == noun && word.reading.size() == voiced.size() &&
            word.reading.substr(1) == voiced.substr(1)) {
          word.reading = voiced;
        }
      }
    }
    // 後にする: to leave behind; 床に就く: to take to one's bed; 下手に出る: to humble oneself.
    if (self == u"後" && word.reading == u"ゴ" && surface(i + 1) == u"に" &&
        isOneOf(surface(i + 2), {u"し", u"する", u"すれ", u"しよ", u"せ"})) {
      word.reading = u"アト";
    }
    if (self == u"床" && word.reading == u"ユカ" && surface(i + 1) == u"に" &&
        (surface(i + 2).starts_with(u"就") || surface(i + 2).starts_with(u"つ") ||
         surface(i + 2).starts_with(u"伏"))) {
      word.reading = u"トコ";
    }
    if (self == u"下手" && surface(i + 1) == u"に" && surface(i + 2).starts_with(u"出"))
      word.reading = u"シタテ";
    // 〜の傍で: beside (そば); IPAdic reads the はた of 傍目.
    if (self == u"傍" && word.reading == u"ハタ" && surface(i - 1) == u"の") word.reading = u"ソバ";
    // 梅の香, 海藻の香: a scent (か); お香 is incense (こう).
    if (self == u"香" && word.reading == u"コウ" && surface(i - 1) == u"の") word.reading = u"カ";
    // 翁 standing alone is an old man (おきな); after a name it is an honorific (芭蕉翁 おう).
    if (self == u"翁" && word.reading == u"オウ" && (i == 0 || !isIdeograph(surface(i - 1).back()))) {
      word.reading = u"オキナ";
    }
    // 白髪が目立つ, 白髪を抜く: grey hair (しらが).
    if (self == u"白髪" && word.reading == u"ハクハツ" &&
        isOneOf(surface(i + 1), {u"が", u"を", u"も", u"まじり", u"交じり", u"混じり"})) {
      word.reading = u"シラガ";
    }
    // 百人一首の札, 名前の札: a card or tag (ふだ); after an amount (千円札) a note (さつ).
    if (self == u"札" && word.reading == u"サツ" && surface(i - 1) == u"の") word.reading = u"フダ";
    // 悪心 among symptoms (悪心・嘔吐, 発疹、悪心、) is nausea, おしん.
    if (self == u"悪心" && word.reading == u"アクシン" &&
        (isOneOf(surface(i - 1), {u"、", u"・", u"嘔吐"}) ||
         isOneOf(surface(i + 1), {u"、", u"・", u"嘔吐", u"や"}))) {
      word.reading = u"オシン";
    }
    // 指揮命令の下に, 法の下で: under (もと) an authority or a principle; 机の下に is below (した).
    if (self == u"下" && word.reading == u"シタ" && surface(i - 1) == u"の" &&
        isOneOf(surface(i + 1), {u"に", u"で"}) &&
        isOneOf(surface(i - 2), {u"命令", u"指揮", u"指導", u"監督", u"管理", u"支配", u"指示", u"法",
                                 u"名",   u"条件", u"前提", u"原則", u"方針", u"協力", u"保護", u"庇護",
                                 u"責任", u"合意", u"了解", u"体制", u"統治", u"旗",   u"理念", u"判断"})) {
      word.reading = u"モト";
    }
    // 〜の下において (in the language of judgments) and 法の下の平等: under.
    if (self == u"下" && word.reading == u"シタ" && surface(i - 1) == u"の" &&
        (isOneOf(surface(i + 1), {u"において", u"に於いて", u"にて"}) ||
         (surface(i - 2) == u"法" && surface(i + 1) == u"の"))) {
      word.reading = u"モト";
    }
    // 空になる, 空にする: empty (から); 空に浮かぶ is the sky (そら).
    if (self == u"空" && word.reading == u"ソラ" && surface(i + 1) == u"に" &&
        isOneOf(surface(i + 2),
                {u"なる", u"なっ", u"なり", u"なら", u"なれ", u"する", u"し", u"さ", u"すれ"})) {
      word.reading = u"カラ";
    }
    // 待っている間に, 寝ている間: while (あいだ).
    if (self == u"間" && word.reading == u"マ" &&
        isOneOf(surface(i - 1), {u"いる", u"いた", u"ある", u"おる"})) {
      word.reading = u"アイダ";
    }
    // 中 after a noun of an act is "in the course of" (入眠中, 勤務中), not the inside (なか).
    if (self == u"中" && word.reading == u"ナカ" && i > 0 &&
        analysis[i - 1].wordClass == WordClass::VerbalNoun) {
      word.reading = u"チュウ";
    }
    // 十月十日は: a date; IPAdic has the whole as the とつきとおか of a pregnancy.
    if (self == u"十月十日" && isOneOf(surface(i + 1), {u"は", u"に", u"から", u"まで", u"、"})) {
      word.reading = u"ジュウガツトオカ";
    }
    // 年三分の割合, 三割二分: the 分 of a rate is ぶ, a tenth of a 割 (the number before it keeps
    // its plain sound: 一分 いちぶ, 六分 ろくぶ).
    if (self.size() >= 2 && self.back() == u'分' && allNumeral(self.substr(0, self.size() - 1)) &&
        word.reading.size() > 2 &&
        (word.reading.ends_with(u"フン") || word.reading.ends_with(u"プン") ||
         word.reading.ends_with(u"ブン")) &&
        (surface(i - 1) == u"年" || (surface(i - 1) == u"割" && allNumeral(surface(i - 2))) ||
         (surface(i - 1).size() >= 2 && surface(i - 1).back() == u'割' &&
          allNumeral(surface(i - 1).substr(0, surface(i - 1).size() - 1))))) {
      constexpr Counter kTenthOfARate{u"分", u"ブ", SoundClass::None, 0};
      if (const auto value = valueOf(self.substr(0, self.size() - 1))) {
        word.reading = countedReading(*value, kTenthOfARate);
      }
      if (surface(i - 1) == u"年") analysis[i - 1].reading = u"ネン";
    }
    // これは見物だ: a sight worth seeing (みもの); 見物する, 見物客: sightseeing (けんぶつ).
    if (self == u"見物" && word.reading == u"ケンブツ" &&
        (isOneOf(surface(i + 1), {u"だ", u"です", u"だっ", u"でし"}) ||
         (surface(i + 1) == u"で" && surface(i + 2) == u"ある"))) {
      word.reading = u"ミモノ";
    }
    // 最中を食べる: the wafer sweet (もなか); 試合の最中に: in the middle of (さいちゅう).
    if (self == u"最中" && word.reading == u"サイチュウ" &&
        isOneOf(surface(i + 1), {u"を", u"が", u"は", u"も"})) {
      for (std::ptrdiff_t k = i + 2; k <= i + 4; ++k) {
        if (surface(k).starts_with(u"食べ") || surface(k).starts_with(u"買") ||
            surface(k).starts_with(u"頂") || surface(k).starts_with(u"贈")) {
          word.reading = u"モナカ";
        }
      }
    }
    // 市場で魚を買う, 市場へ行く: a marketplace (いちば); 株式市場, 市場で取引される: a market (しじょう).
    if (self == u"市場" && word.reading == u"シジョウ" &&
        isOneOf(surface(i + 1), {u"で", u"へ", u"に", u"まで"})) {
      for (std::ptrdiff_t k = i + 2; k <= i + 8; ++k) {
        if (surface(k).starts_with(u"買") || surface(k).starts_with(u"行") ||
            surface(k).starts_with(u"出かけ") || surface(k).starts_with(u"寄")) {
          word.reading = u"イチバ";
        }
        if (isOneOf(surface(k), {u"。", u"、"})) break;
      }
    }
    // 夢か現か, 現か夢か: waking life (うつつ).
    if (self == u"現" && word.reading == u"ゲン" &&
        ((surface(i - 1) == u"か" && surface(i - 2) == u"夢") ||
         (surface(i + 1) == u"か" && surface(i + 2) == u"夢"))) {
      word.reading = u"ウツツ";
    }
    // The Yamanote line.
    if (self == u"山手" && surface(i + 1) == u"線") word.reading = u"ヤマノテ";
  }
}

// ---------------------------------------------------------------------------------------------
// Words split in two with both readings kept

// IPAdic lacks some two-kanji words whose second kanji it knows as a word of the same sense, and
// splits them: 草叢 as 草 クサ + 叢 クサムラ. The second word's reading then already holds the
// first one's, and the two glued (クサクサムラ) read one kanji twice. Where a lone kanji's reading
// of two kana or more is the start of the reading of the lone kanji after it, longer by at least
// two kana (no two-kanji compound has a second on reading that long), the pair is one word read
// as the second. Pairs of equal or nearly equal readings (心身 シン シン, 諸将 ショ ショウ) stay.
void joinGluedReadings(std::vector<Morpheme>& analysis) {
  // The words are moved down over the ones joined to them, so that each is moved once.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    if (kept != i) analysis[kept] = std::move(analysis[i]);
    Morpheme& first = analysis[kept++];
    if (i + 1 >= analysis.size()) break;
    const Morpheme& second = analysis[i + 1];
    if (first.surface.size() != 1 || second.surface.size() != 1 || !isIdeograph(first.surface[0]) ||
        !isIdeograph(second.surface[0]) || first.reading.size() < 2 ||
        second.reading.size() < first.reading.size() + 2 ||
        !u16string_view(second.reading).starts_with(first.reading)) {
      continue;
    }
    first.surface += second.surface;
    first.reading = second.reading;
    ++i;
  }
  analysis.resize(kept);
}

// IPAdic has 分の (ブンノ) as one word for fractions (三分の一). After a number that is not
// followed by another number it is minutes and a particle (六十分の授業, 10分の休憩): split so
// that the counter is read with its number.
void splitMinutesFromFractions(std::vector<Morpheme>& analysis) {
  // Whether analysis[i] is minutes after the word `before`.
  const auto isMinutes = [&analysis](std::size_t i, u16string_view before) {
    if (analysis[i].surface != u"分の" || (!allNumeral(before) && !allArabic(before))) return false;
    const u16string_view after =
        i + 1 < analysis.size() ? u16string_view(analysis[i + 1].surface) : u16string_view();
    return after.empty() || !(isNumeralChar(after.front()) || isArabicDigit(after.front()));
  };
  std::size_t first = 1;
  while (first < analysis.size() && !isMinutes(first, analysis[first - 1].surface)) ++first;
  if (first >= analysis.size()) return;
  // The words are built anew, each moved once; the word before each is the one built before it.
  std::vector<Morpheme> split;
  split.reserve(analysis.size() + 4);
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    const bool minutes = i >= first && isMinutes(i, split.back().surface);
    split.push_back(std::move(analysis[i]));
    if (minutes) {
      split.back().surface = u"分";
      split.back().reading = u"フン";
      split.push_back(Morpheme{u"の", u"ノ"});
    }
  }
  analysis = std::move(split);
}

// ---------------------------------------------------------------------------------------------
// Classical style

// Whether a sentence is in classical style: it holds an auxiliary that modern prose does not use
// (消えにけり, 知るべし, 夢のごとし) or ends in one (寒げなり), a negative continued by して (絶えずして),
// or a verb in historical kana (言ふ, ゐる). ける and けれ are left out: alone they are also 蹴る of modern
// text in kana.
bool isClassical(const std::vector<Morpheme>& analysis) {
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    const u16string_view self = analysis[i].surface;
    // Each sign below ends in one of these kana or holds ゐ or ゑ: other words are passed at once.
    if (self.empty() || (u16string_view(u"りしむふずゆ").find(self.back()) == u16string_view::npos &&
                         self.find_first_of(u"ゐゑ") == u16string_view::npos)) {
      continue;
    }
    if (isOneOf(self, {u"けり", u"べし", u"ごとし", u"らむ", u"けむ", u"たまふ", u"給ふ"})) {
      return true;
    }
    if (self.ends_with(u"ず") && i + 2 < analysis.size() && analysis[i + 1].surface == u"し" &&
        analysis[i + 2].surface == u"て") {
      return true;
    }
    if (self.find_first_of(u"ゐゑ") != u16string_view::npos) return true;
    if (self.size() >= 2 && self.back() == u'ふ' && !isKanaUnit(self.front())) return true;
    // A sentence that ends in an auxiliary of the classical language: 寒げなり, 残れり, 満ちたり,
    // 聞こゆ (inside a sentence なり and たり are also modern: 来るなり, 行ったり来たり).
    const bool endsSentence =
        i + 1 == analysis.size() || isOneOf(analysis[i + 1].surface, {u"。", u"！", u"」"});
    if (endsSentence && i > 0 && isOneOf(self, {u"なり", u"たり", u"り", u"ゆ"})) return true;
  }
  return false;
}

// In classical style a few words take their literary reading: 夜 よ (春の夜の夢), 行く ゆく (行く河
// の流れ). Modern prose keeps よる and いく.
void readClassicalStyle(std::vector<Morpheme>& analysis) {
  if (!isClassical(analysis)) return;
  for (Morpheme& word : analysis) {
    if (word.userWord) continue;
    if (word.surface == u"夜" && word.reading == u"ヨル") word.reading = u"ヨ";
    if (isOneOf(word.surface, {u"行く", u"行き", u"行か", u"行け"}) && word.reading.starts_with(u"イ")) {
      word.reading.replace(0, 1, u"ユ");
    }
  }
}

}  // namespace

std::vector<Morpheme> adjustReadings(std::vector<Morpheme> analysis) {
  joinGluedReadings(analysis);
  splitMinutesFromFractions(analysis);
  analysis = readNumbers(std::move(analysis));
  readWordsInContext(analysis);
  readClassicalStyle(analysis);
  return analysis;
}

namespace {

struct LearnedReading {
  std::u16string_view text;
  std::u16string_view reading;
};

constexpr LearnedReading kLearnedReadings[] = {
#include "platform/ime/learned_readings.inc"
    {},  // ends the table, which may be empty; the scanner never looks up an empty text
};

}  // namespace

std::u16string_view learnedReadingFor(std::u16string_view text) {
  for (const LearnedReading& entry : kLearnedReadings) {
    if (entry.text == text) return entry.reading;
  }
  return {};
}

void ReadingRanker::start(std::u16string_view text, std::u16string_view preferred) {
  preferred_.assign(preferred);
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] >= u'\u3041' && text[start - 1] <= u'\u3096') --start;
  okurigana_.assign(text.substr(start));
  for (char16_t& unit : okurigana_) unit = static_cast<char16_t>(unit + 0x60);  // katakana
  alone_ = okurigana_.empty();
  count_ = 0;
}

std::size_t ReadingRanker::add(std::u16string_view reading, std::size_t words) {
  const bool oneWord = alone_ && words == 1;
  for (std::size_t i = 0; i < count_; ++i) {
    if (candidates_[i].reading == reading) {
      candidates_[i].oneWord = candidates_[i].oneWord || oneWord;
      return count_;
    }
  }
  if (count_ == candidates_.size()) candidates_.emplace_back();
  Candidate& candidate = candidates_[count_++];
  candidate.reading.assign(reading);
  candidate.fitsOkurigana = reading.ends_with(okurigana_);
  candidate.oneWord = oneWord;
  candidate.preferred = !preferred_.empty() && reading == preferred_;
  candidate.other = false;
  return count_;
}

std::size_t ReadingRanker::addOther(std::u16string_view reading) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (candidates_[i].reading == reading) return count_;
  }
  if (count_ == candidates_.size()) candidates_.emplace_back();
  Candidate& candidate = candidates_[count_++];
  candidate.reading.assign(reading);
  candidate.fitsOkurigana = reading.ends_with(okurigana_);
  candidate.oneWord = false;
  candidate.preferred = false;
  candidate.other = true;
  return count_;
}

bool ReadingRanker::firstIsSettled() const {
  if (count_ == 0) return false;
  const Candidate& first = candidates_[0];
  return !first.other && first.fitsOkurigana && (preferred_.empty() || first.preferred) &&
         (!alone_ || first.oneWord);
}

const std::vector<std::u16string>& ReadingRanker::ranked() {
  std::stable_sort(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(count_),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.other != b.other) return b.other;
                     if (a.fitsOkurigana != b.fitsOkurigana) return a.fitsOkurigana;
                     if (a.preferred != b.preferred) return a.preferred;
                     return a.oneWord && !b.oneWord;
                   });
  ranked_.resize(count_);
  for (std::size_t i = 0; i < count_; ++i) ranked_[i].assign(candidates_[i].reading);
  return ranked_;
}

}  // namespace orvanta::platform
