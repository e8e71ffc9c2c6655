// Corrections applied to the readings of every analysis that MeCab gives. IPAdic reads numerals
// digit by digit (三/百/円 as サン ヒャク エン) and a few words by their most frequent sense; ruby
// needs the reading that a typesetter would set in the sentence at hand.
#include "platform/ime/reading_adjustments.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ime/kanji_readings.h"
#include "platform/ime/reading_rules.h"
#include "platform/locale/kana.h"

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
    case u'廿':
    case u'卅':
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
    // 廿 and 卅, the older ways of writing 二十 and 三十 (廿八日).
    if (unit == u'廿' || unit == u'卅') {
      if (digitPending) return std::nullopt;
      section += unit == u'廿' ? 20 : 30;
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
    {u"首", u"シュ", SoundClass::S, 0},
    {u"幅", u"フク", SoundClass::H, u'p'},
    {u"里", u"リ", SoundClass::None, 0},
    {u"句", u"ク", SoundClass::K, 0},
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
    {u"時半", u"ジハン", SoundClass::None, 0, u"ヨ", u"シチ", u"ク"},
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
    {u"人前", u"ニンマエ", SoundClass::None, 0, u"ヨ", u"シチ"},
    {u"膳", u"ゼン", SoundClass::None, 0},
    {u"基", u"キ", SoundClass::K, 0},
    {u"貫", u"カン", SoundClass::K, 0},
    {u"局", u"キョク", SoundClass::K, 0},
    {u"画", u"カク", SoundClass::K, 0},
    {u"校", u"コウ", SoundClass::K, 0},
    {u"戸", u"コ", SoundClass::K, 0},
    {u"献", u"コン", SoundClass::K, 0},
    {u"級", u"キュウ", SoundClass::K, 0},
    {u"升", u"ショウ", SoundClass::S, 0},
    {u"勝", u"ショウ", SoundClass::S, 0},
    {u"戦", u"セン", SoundClass::S, 0},
    {u"世帯", u"セタイ", SoundClass::S, 0},
    {u"周", u"シュウ", SoundClass::S, 0},
    {u"周年", u"シュウネン", SoundClass::S, 0},
    {u"周目", u"シュウメ", SoundClass::S, 0},
    {u"反", u"タン", SoundClass::T, 0},
    {u"店", u"テン", SoundClass::T, 0},
    {u"挺", u"チョウ", SoundClass::T, 0},
    {u"体", u"タイ", SoundClass::T, 0},
    {u"滴", u"テキ", SoundClass::T, 0},
    {u"俵", u"ヒョウ", SoundClass::H, u'b'},
    {u"票", u"ヒョウ", SoundClass::H, u'b'},
    {u"遍", u"ヘン", SoundClass::H, u'b'},
    {u"敗", u"ハイ", SoundClass::H, u'p'},
    {u"篇", u"ヘン", SoundClass::H, u'p'},
    {u"編", u"ヘン", SoundClass::H, u'p'},
    {u"拍", u"ハク", SoundClass::H, u'p'},
    {u"包", u"ホウ", SoundClass::H, u'p'},
    {u"版", u"ハン", SoundClass::H, u'p'},
    {u"報", u"ホウ", SoundClass::H, u'p'},
    {u"服", u"フク", SoundClass::H, u'p'},
    {u"品", u"ヒン", SoundClass::H, u'p'},
    // Native counters: one and two are counted ひと and ふた (一部屋, 二晩); from three on, the
    // number reads as usual.
    {u"部屋", u"ヘヤ", SoundClass::None, 0},
    {u"晩", u"バン", SoundClass::None, 0},
    {u"箱", u"ハコ", SoundClass::None, 0},
    {u"袋", u"フクロ", SoundClass::None, 0},
    {u"皿", u"サラ", SoundClass::None, 0},
    {u"棹", u"サオ", SoundClass::None, 0},
    {u"坪", u"ツボ", SoundClass::T, 0},
    {u"束", u"タバ", SoundClass::None, 0},
    {u"房", u"フサ", SoundClass::None, 0},
    {u"口", u"クチ", SoundClass::None, 0},
    {u"柱", u"ハシラ", SoundClass::None, 0},
    {u"樽", u"タル", SoundClass::None, 0},
    // Measures of length and volume of before the metre (五尺七寸, 一斗, 三尺 さんじゃく).
    {u"寸", u"スン", SoundClass::None, 0},
    {u"尺", u"シャク", SoundClass::S, u'z'},
    {u"斗", u"ト", SoundClass::T, 0},
    {u"匁", u"モンメ", SoundClass::None, 0},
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
  return isOneOfCounters(counter.surface,
                         {u"部屋", u"晩", u"箱", u"袋", u"皿", u"棹", u"坪", u"束", u"房", u"口", u"柱", u"樽"});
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
           !isProperNoun(analysis[next].wordClass)) {
      numerals += analysis[next++].surface;
    }
    // A date named by its numerals after a middle dot (五・一五事件: the fifteenth of May) is read
    // digit by digit, as such names are said (ごいちご).
    if (!numerals.empty() && out.size() >= 2 && out.back().surface == u"・" &&
        allNumeral(out[out.size() - 2].surface) && numerals.find_first_of(u"十百千万億兆") == u16string::npos) {
      Morpheme digits;
      digits.surface = numerals;
      for (const char16_t unit : numerals) {
        const auto value = unit == u'〇' ? std::nullopt : valueOf(u16string_view(&unit, 1));
        digits.reading += value ? termsOf(*value).terms.front() : u16string(u"ゼロ");
      }
      out.push_back(std::move(digits));
      i = next;
      continue;
    }
    const Counter* counter = nullptr;
    u16string counterSurface;
    std::size_t counterMorphemes = 0;
    if (next < analysis.size() && !isProperNoun(analysis[next].wordClass)) {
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
    // 万年, 億単位: a large unit with no numeral before it is read without one (マンネン).
    if (u16string_view(u"万億兆").find(numerals.front()) != u16string_view::npos &&
        merged.reading.starts_with(u"イチ")) {
      merged.reading.erase(0, 2);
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
bool isHiraganaUnit(char16_t unit) { return unit >= u'\u3041' && unit <= u'\u3096'; }

// A word of kanji alone, none of them 々 or a kana.
bool allIdeographs(u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isIdeograph);
}

// The user's own word rules, tried after the program's; none until a user dictionary sets them.
std::mutex userRulesMutex;
std::shared_ptr<const ReadingRules> userRules;

// Each word's rules (ReadingRules::builtIn(), then the user's), and the words whose reading hangs
// on a number: a month in digits, the 分 of a rate.
void readWordsInContext(std::vector<Morpheme>& analysis, std::uint8_t styles) {
  const ReadingRules& rules = ReadingRules::builtIn();
  std::shared_ptr<const ReadingRules> usersRules;
  {
    std::lock_guard lock(userRulesMutex);
    usersRules = userRules;
  }
  const auto surface = [&](std::ptrdiff_t at) -> u16string_view {
    return at >= 0 && at < static_cast<std::ptrdiff_t>(analysis.size()) ? u16string_view(analysis[at].surface)
                                                                        : u16string_view();
  };
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(analysis.size()); ++i) {
    rules.apply(analysis, static_cast<std::size_t>(i), styles);
    Morpheme& word = analysis[i];
    const u16string_view self = word.surface;
    if (std::any_of(self.begin(), self.end(), isIdeograph)) {
      // 4月, １２月: the month of a date written in digits (MeCab reads the 月 as the moon).
      if (self == u"月" && word.reading == u"ツキ") {
        const auto month = digitsValue(surface(i - 1));
        if (month && *month >= 1 && *month <= 12) word.reading = u"ガツ";
      }
      // 三月以上十年以下, 拘禁刑二年六月: months counted, as statutes and judgments count a term, not a
      // month of the year.
      if (self.size() >= 2 && self.back() == u'月' && word.reading.ends_with(u"ガツ") &&
          allNumeral(self.substr(0, self.size() - 1))) {
        const u16string_view before = surface(i - 1);
        const bool term = isOneOf(surface(i + 1), {u"以上", u"以下", u"未満", u"以内"}) ||
                          (before.size() >= 2 && before.back() == u'年' &&
                           allNumeral(before.substr(0, before.size() - 1)) &&
                           (surface(i - 2).ends_with(u"刑") || isOneOf(surface(i - 2), {u"懲役", u"禁錮", u"禁固"})));
        if (term) word.reading.replace(word.reading.size() - 2, 2, u"ゲツ");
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
    }
    if (usersRules) usersRules->apply(analysis, static_cast<std::size_t>(i), styles);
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
// Kanji the dictionary does not know

// The row of a voiceless kana of k, s, t or h (カ, シ, ツ, ホ), else 0.
char rowOf(char16_t kana) {
  for (const auto& [row, letter] : {std::pair{u"カキクケコ", 'k'}, std::pair{u"サシスセソ", 's'},
                                    std::pair{u"タチツテト", 't'}, std::pair{u"ハヒフヘホ", 'h'}}) {
    if (u16string_view(row).find(kana) != u16string_view::npos) return letter;
  }
  return 0;
}

// Joins the sound of a kanji to the kana before it in a compound, as Sino-Japanese compounds join
// their sounds: a ツ or チ before k, s, t or h, and a ク or キ before k, become ッ, and h after ッ
// becomes p (膝窩 シツ + カ シッカ, 活発 カツ + ハツ カッパツ).
void joinSounds(char16_t& last, char16_t& first) {
  if (last != u'ツ' && last != u'チ' && last != u'ク' && last != u'キ') return;  // most sounds end otherwise
  const char row = rowOf(first);
  if (row == 0 || ((last == u'ク' || last == u'キ') && row != 'k')) return;
  last = u'ッ';
  if (row == 'h') first = static_cast<char16_t>(first + 2);  // ハ パ, ヒ ピ, ...
}

// Whether a kanji read by its sound joins the sound before it. The parts that end the names of
// anatomy keep theirs whole (下顎骨 かがくこつ, 胸鎖乳突筋 とつきん), as the names are said; 裂孔 joins.
bool joinsSoundBefore(char16_t kanji) { return u16string_view(u"骨筋腱").find(kanji) == u16string_view::npos; }

// The same for two readings that meet, and for two sounds that meet at `at` in one reading.
void joinSounds(u16string& before, u16string& sound) {
  if (!before.empty() && !sound.empty()) joinSounds(before.back(), sound.front());
}
void joinSoundsAt(u16string& reading, std::size_t at) {
  if (at > 0 && at < reading.size()) joinSounds(reading[at - 1], reading[at]);
}

// The okurigana of a native reading as the text may write them: as the dictionary has them (れる,
// えて), and the other forms of a verb or an adjective (惧れ, 惧れた; 嗤わ, 嗤っ).
std::vector<u16string> formsOf(u16string_view okurigana) {
  static constexpr std::pair<char16_t, u16string_view> kVerbEnds[] = {
      {u'う', u"いわえおっ"}, {u'く', u"きかけこい"}, {u'ぐ', u"ぎがげごい"},
      {u'す', u"しさせそ"},   {u'つ', u"ちたてとっ"}, {u'ぬ', u"になねのん"},
      {u'ぶ', u"びばべぼん"}, {u'む', u"みまめもん"}, {u'る', u"りられろっ"}};
  std::vector<u16string> forms{u16string(okurigana)};
  const u16string_view stem = okurigana.substr(0, okurigana.size() - 1);
  // A verb of one row ends in る after a kana of the i or e row (惧れる: 惧れ, 惧れた); an adjective
  // drops its い (眩しく, 眩しかっ).
  constexpr u16string_view kIAndERows = u"いきぎしじちぢにひびぴみりえけげせぜてでねへべぺめれ";
  const bool oneRow = okurigana.size() >= 2 && okurigana.back() == u'る' &&
                      kIAndERows.find(okurigana[okurigana.size() - 2]) != u16string_view::npos;
  if (oneRow) {
    forms.emplace_back(stem);
    return forms;
  }
  for (const auto& [end, others] : kVerbEnds) {
    if (okurigana.back() != end) continue;
    for (const char16_t other : others) forms.push_back(u16string(stem) + other);
  }
  if (okurigana.back() == u'い') {
    forms.emplace_back(stem);
    for (const u16string_view end : {u"く", u"かっ", u"けれ", u"さ"})
      forms.push_back(u16string(stem) + u16string(end));
  }
  return forms;
}

// The native reading of a kanji that the dictionary does not know, from KANJIDIC2's readings with
// okurigana, where `after` (the hiragana after it) starts with the okurigana of one of them, whole
// or in part (敢て: あ.えて written with its て alone, あえ): the reading whose written okurigana
// are longest, the first of KANJIDIC2's order among equals. Katakana; empty when none fits.
u16string nativeReadingBefore(char16_t kanji, u16string_view after) {
  u16string best;
  std::size_t bestWritten = 0;
  for (const u16string_view native : kanjiNativeReadings(kanji)) {
    const std::size_t dot = native.find(u'.');
    if (dot == u16string_view::npos) continue;
    for (const u16string& form : formsOf(native.substr(dot + 1))) {
      // The text may write more of the word in kana than KANJIDIC2 does (殆んど: ほとん.ど), or
      // less (敢て: あ.えて): the written part is an end of the whole word, the kanji reads the rest.
      const u16string whole = u16string(native.substr(0, dot)) + form;
      for (std::size_t written = whole.size() - 1; written > bestWritten; --written) {
        if (!after.starts_with(u16string_view(whole).substr(whole.size() - written))) continue;
        best = whole.substr(0, whole.size() - written);
        bestWritten = written;
        break;
      }
    }
  }
  return toKatakana(best);
}

// KANJIDIC2's native reading of `kanji` without okurigana (霙 みぞれ) in katakana, when it has
// exactly one; else empty.
u16string onlyNounReadingOf(char16_t kanji) {
  u16string found;
  for (const u16string_view native : kanjiNativeReadings(kanji)) {
    if (native.find(u'.') != u16string_view::npos) continue;
    if (!found.empty()) return {};
    found.assign(native);
  }
  return toKatakana(found);
}

// A word of kanji that the dictionary does not know has no reading; KANJIDIC2's readings give it
// one where the text around it tells which. Inside a compound (膵頭部, 膨隆, 胸鎖乳突筋) such kanji
// are read by their Sino-Japanese sounds, the way compounds of technical words are read; one kanji
// before okurigana takes the native reading that they fit (惧れる), and before a particle its only
// native reading (霙が). A kanji alone otherwise keeps no reading, since its sense is not known.
void readUnknownKanji(std::vector<Morpheme>& analysis) {
  std::size_t readBySound = 0;  // one past the last word read by its sounds; 0 for none
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    Morpheme& word = analysis[i];
    if (!word.reading.empty() || word.userWord || !allIdeographs(word.surface)) continue;
    const bool inCompound =
        word.surface.size() >= 2 ||
        (i > 0 && !analysis[i - 1].surface.empty() && isIdeograph(analysis[i - 1].surface.back())) ||
        (i + 1 < analysis.size() && !analysis[i + 1].surface.empty() &&
         isIdeograph(analysis[i + 1].surface.front()));
    // Okurigana after it (見做し, 殆んど) make it a native word, whose sound is not its reading;
    // a particle (膨隆を, 膵体部に) leaves it a noun, which a compound reads by its sounds.
    const bool kanaAfter = i + 1 < analysis.size() && !analysis[i + 1].surface.empty() &&
                           isHiraganaUnit(analysis[i + 1].surface.front());
    const bool particleAfter =
        kanaAfter && isOneOf(analysis[i + 1].surface, {u"の", u"を", u"に", u"が", u"は", u"と", u"で", u"も",
                                                       u"へ", u"や", u"から", u"まで", u"より"});
    // A kanji with okurigana after it takes the native reading that they fit (惧れる おそれる).
    if (kanaAfter && !particleAfter && word.surface.size() == 1) {
      u16string after;
      for (std::size_t k = i + 1; k < analysis.size() && after.size() < 6; ++k) {
        const u16string_view next = analysis[k].surface;
        if (next.empty() || !std::all_of(next.begin(), next.end(), isHiraganaUnit)) break;
        after += next;
      }
      word.reading = nativeReadingBefore(word.surface.front(), after);
      continue;
    }
    // A kanji alone before a particle (霙が) is a noun: KANJIDIC2's native reading without
    // okurigana, when it has one only. Before a mark or a line end it is as often a word cut in
    // two by a line end (交 of 交換) or an abbreviation (偶、奇), and keeps none.
    if (!inCompound && word.surface.size() == 1 && particleAfter) {
      word.reading = onlyNounReadingOf(word.surface.front());
      continue;
    }
    if (!inCompound || (kanaAfter && !particleAfter)) continue;
    u16string reading;
    for (const char16_t unit : word.surface) {
      const u16string_view sound = kanjiSoundReading(unit);
      if (sound.empty()) {
        reading.clear();
        break;
      }
      const std::size_t at = reading.size();
      reading += sound;
      if (joinsSoundBefore(unit)) joinSoundsAt(reading, at);
    }
    // Joined to a kanji before it that was read by its sound too (悉 + 皆 シッカイ, 膝 シツ + 窩 シッカ).
    if (!reading.empty() && i > 0 && (readBySound == i || analysis[i - 1].surface.size() == 1) &&
        !analysis[i - 1].surface.empty() && isIdeograph(analysis[i - 1].surface.back()) &&
        joinsSoundBefore(word.surface.front())) {
      joinSounds(analysis[i - 1].reading, reading);
    }
    word.reading = std::move(reading);
    if (!word.reading.empty()) readBySound = i + 1;
  }
}

// Visits each run of two kanji words or more of `analysis` (words of kanji alone, side by side) as
// visit(start, end), the run being analysis[start, end).
template <typename Visit>
void forEachKanjiRun(std::vector<Morpheme>& analysis, Visit visit) {
  for (std::size_t start = 0; start < analysis.size();) {
    if (!allIdeographs(analysis[start].surface)) {
      ++start;
      continue;
    }
    std::size_t end = start + 1;
    while (end < analysis.size() && allIdeographs(analysis[end].surface)) ++end;
    if (end - start >= 2) visit(start, end);
    start = end;
  }
}

// ---------------------------------------------------------------------------------------------
// Compounds of anatomy

// Kanji that name parts of the body in the compounds of anatomy.
constexpr u16string_view kAnatomyKanji =
    u"骨筋腱膜腸胃肺肝腎脳脊椎頸頚臍腋踵脛腓橈窩顆腺靭靱臼肋胸腹腰肩膝肘腕顎眼脈趾膵膀胱嚢咽喉";

// The units of a set of kanji as bits, to be tested at once: this runs on every analysis.
template <typename Units>
std::bitset<0x10000> bitsOf(const Units& units) {
  std::bitset<0x10000> bits;
  for (const char16_t unit : units) bits.set(unit);
  return bits;
}

bool isAnatomyKanji(char16_t unit) {
  static const std::bitset<0x10000> anatomy = bitsOf(kAnatomyKanji);
  return anatomy.test(unit);
}

// Words that the analysis reads by their native readings and that anatomy reads by their Sino-
// Japanese ones, inside its compounds.
struct AnatomySound {
  u16string_view surface, native, sound;
};
constexpr AnatomySound kAnatomySounds[] = {
    {u"筋", u"スジ", u"キン"},
    {u"骨", u"ホネ", u"コツ"},
    {u"骨", u"ボネ", u"コツ"},
    {u"頭", u"アタマ", u"トウ"},
    {u"腕", u"ウデ", u"ワン"},
    {u"腰", u"コシ", u"ヨウ"},
    {u"胸", u"ムネ", u"キョウ"},
    {u"腹", u"ハラ", u"フク"},
    {u"背", u"セ", u"ハイ"},
    {u"背", u"セナカ", u"ハイ"},
    {u"底", u"ソコ", u"テイ"},
    {u"内", u"ウチ", u"ナイ"},
    {u"外", u"ソト", u"ガイ"},
    {u"上", u"ウエ", u"ジョウ"},
    {u"下", u"シタ", u"カ"},
    {u"舟", u"フネ", u"シュウ"},
    {u"月", u"ツキ", u"ゲツ"},
    {u"棘", u"トゲ", u"キョク"},
    {u"洞", u"ホラ", u"ドウ"},
    {u"鼻", u"ハナ", u"ビ"},
    {u"眼", u"メ", u"ガン"},
    {u"脂", u"アブラ", u"シ"},
    {u"臍", u"ホゾ", u"サイ"},
    {u"肩", u"カタ", u"ケン"},
    {u"膝", u"ヒザ", u"シツ"},
    {u"肘", u"ヒジ", u"チュウ"},
    {u"顎", u"アゴ", u"ガク"},
    {u"乳", u"チチ", u"ニュウ"},
    {u"鎖", u"クサリ", u"サ"},
    {u"口", u"クチ", u"コウ"},
    {u"指", u"ユビ", u"シ"},
    {u"足", u"アシ", u"ソク"},
    {u"歯", u"ハ", u"シ"},
    {u"舌", u"シタ", u"ゼツ"},
    {u"耳", u"ミミ", u"ジ"},
    {u"毛", u"ケ", u"モウ"},
    {u"皮", u"カワ", u"ヒ"},
    {u"血", u"チ", u"ケツ"},
    {u"前", u"マエ", u"ゼン"},
    {u"後", u"ウシロ", u"コウ"},
    {u"横", u"ヨコ", u"オウ"},
    {u"側", u"ガワ", u"ソク"},
    {u"尾", u"オ", u"ビ"},
    {u"内側", u"ウチガワ", u"ナイソク"},
    {u"外側", u"ソトガワ", u"ガイソク"},
};

// A compound of anatomy is a run of kanji words that names parts of the body (腸腰筋, 足底腱膜炎,
// 肩甲骨内側縁). Its words that the analysis read natively take their Sino-Japanese readings (腸腰筋
// ちょうようきん, not ちょうこしすじ) where the other words of the run hold a kanji of the body, two
// for a word that is not one itself (舟状骨骨折: 舟 しゅう; 右足骨折 keeps あし), and a word of one kanji
// joins its sound to another beside it as the two kanji of a word do (膝 + 窩 しっか). 政府筋 and 肩や腰
// stay as they are.
void readAnatomyCompounds(std::vector<Morpheme>& analysis) {
  static const std::bitset<0x10000> firstUnits = [] {
    std::u16string units;
    for (const AnatomySound& entry : kAnatomySounds) units.push_back(entry.surface.front());
    return bitsOf(units);
  }();
  forEachKanjiRun(analysis, [&](std::size_t start, std::size_t end) {
    std::size_t anatomyKanji = 0;
    for (std::size_t k = start; k < end; ++k) {
      anatomyKanji += std::count_if(analysis[k].surface.begin(), analysis[k].surface.end(), isAnatomyKanji);
    }
    for (std::size_t k = start; anatomyKanji >= 1 && k < end; ++k) {
      Morpheme& word = analysis[k];
      if (word.userWord || word.surface.size() > 2 || !firstUnits.test(word.surface.front())) continue;
      const auto own =
          static_cast<std::size_t>(std::count_if(word.surface.begin(), word.surface.end(), isAnatomyKanji));
      if (anatomyKanji - own < (own > 0 ? 1u : 2u)) continue;
      for (const AnatomySound& entry : kAnatomySounds) {
        if (word.surface != entry.surface || word.reading != entry.native) continue;
        word.reading = entry.sound;
        // Two kanji of one word join their sounds (膝 + 窩 しっか); words do not (骨 + 骨折).
        if (k > start && word.surface.size() == 1 && analysis[k - 1].surface.size() == 1 &&
            joinsSoundBefore(word.surface[0])) {
          joinSounds(analysis[k - 1].reading, word.reading);
        }
        if (k + 1 < end && word.surface.size() == 1 && analysis[k + 1].surface.size() == 1 &&
            joinsSoundBefore(analysis[k + 1].surface[0])) {
          joinSounds(word.reading, analysis[k + 1].reading);
        }
        break;
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Okurigana read twice

// IPAdic keeps some words of a verb's stem without their okurigana and reads them whole (仇討
// アダウチ, 取引 トリヒキ); where the text writes the okurigana (仇討ち, 取引き), the analysis takes it
// for another word (ちの, a place), and the okurigana would stand in the ruby and after it. The
// reading drops its last kana where the next word starts with that kana and is a name of two kana or
// more, or one kana that ends such words and is no particle or form of a verb (大詰 + め, 或 + る;
// 子供も keeps its も, 無視し its し).
void dropOkuriganaReadTwice(std::vector<Morpheme>& analysis) {
  for (std::size_t i = 0; i + 1 < analysis.size(); ++i) {
    Morpheme& word = analysis[i];
    const Morpheme& next = analysis[i + 1];
    if (word.userWord || word.reading.size() < 2 || !allIdeographs(word.surface) || next.surface.empty() ||
        !isHiraganaUnit(next.surface.front()) ||
        static_cast<char16_t>(next.surface.front() + 0x60) != word.reading.back()) {  // as katakana
      continue;
    }
    const bool misreadName = next.surface.size() >= 2 && isProperNoun(next.wordClass);
    const bool okurigana =
        next.surface.size() == 1 && u16string_view(u"めみちりけえぎびる").find(next.surface.front()) != u16string_view::npos;
    if (misreadName || okurigana) word.reading.pop_back();
  }
}

// ---------------------------------------------------------------------------------------------
// Names of temples

// A temple that the dictionary does not know is cut into kanji read one by one (宝福寺 as 宝 たから
// + 福 + 寺 てら). Temples are named by the sounds of their kanji and 寺 じ: two kanji or more
// before 寺, each a word of its own, read so (ほうふくじ). 山寺 and 清水寺, whose words the dictionary
// knows, stay.
void readTempleNames(std::vector<Morpheme>& analysis) {
  for (std::size_t i = 2; i < analysis.size(); ++i) {
    Morpheme& temple = analysis[i];
    if (temple.surface != u"寺" || (temple.reading != u"テラ" && temple.reading != u"デラ") || temple.userWord) {
      continue;
    }
    std::size_t first = i;
    while (first > 0 && analysis[first - 1].surface.size() == 1 && isIdeograph(analysis[first - 1].surface[0]) &&
           !analysis[first - 1].userWord && !isNumeralChar(analysis[first - 1].surface[0])) {
      --first;
    }
    // The name starts the run: no kanji word stands before its first kanji.
    if (i - first < 2 || (first > 0 && !analysis[first - 1].surface.empty() &&
                          isIdeograph(analysis[first - 1].surface.back()))) {
      continue;
    }
    std::vector<u16string_view> sounds;
    for (std::size_t k = first; k < i; ++k) {
      sounds.push_back(kanjiSoundReading(analysis[k].surface[0]));
      if (sounds.back().empty()) break;
    }
    if (sounds.size() != i - first || sounds.back().empty()) continue;
    for (std::size_t k = first; k < i; ++k) {
      analysis[k].reading.assign(sounds[k - first]);
      if (k > first) joinSounds(analysis[k - 1].reading, analysis[k].reading);
    }
    temple.reading = u"ジ";
  }
}

// ---------------------------------------------------------------------------------------------
// Medical prose

// Kanji that medical prose is full of and other prose seldom holds two of.
constexpr u16string_view kMedicalKanji =
    u"症炎痛腫瘍癌患疾診療術剤錠投薬血脈筋骨臓腔腺膜嚢椎肺肝腎胃腸脳尿便痰嘔瀉痺疹創梗塞悸眩浮腹胸"
    u"頸頚腰膝肘肩顎眼鼻耳咽喉舌歯臍膵膀胱膣腟吸疼咳嗽痒膿瘻褥瘡涙踵趾臀腋脛腓肋叢";

// Whether the sentence is medical prose: it holds two kanji of kMedicalKanji or more (浮腫と蛋白尿,
// 粘血便) in its words of kanji, or one and a word of clinical notes (前胸部に絞扼感を訴える).
bool isMedical(const std::vector<Morpheme>& analysis) {
  static const std::bitset<0x10000> medical = bitsOf(kMedicalKanji);
  std::size_t kanji = 0;
  bool clinical = false;
  for (const Morpheme& word : analysis) {
    // The words of clinical notes are all of two units: the others are passed at once.
    clinical = clinical ||
               (word.surface.size() == 2 &&
                isOneOf(word.surface, {u"認め", u"訴え", u"疑わ", u"疑い", u"所見", u"施行", u"触知",
                                                  u"出現", u"既往", u"主訴", u"病変", u"処方", u"内服", u"検査",
                                                  u"摘出", u"穿刺", u"切開", u"縫合", u"挿入", u"留置", u"服用",
                                                  u"受傷", u"発熱", u"自覚", u"呈し", u"神経", u"関節", u"筋肉",
                                                  u"血管", u"粘膜", u"皮膚", u"圧迫", u"損傷"}));
    if (!allIdeographs(word.surface)) continue;
    for (const char16_t unit : word.surface) kanji += medical.test(unit) ? 1 : 0;
    if (kanji >= 2) return true;
  }
  return kanji >= 1 && clinical;
}

// Whether `reading` (katakana) is one of the native readings of `kanji` in KANJIDIC2, voiced or
// not (ボネ for ほね), or for one of a verb or an adjective starts as it does (オコシ for おこ.す);
// with `nounsOnly`, one of those without okurigana (組 くみ, not 進 すす.む).
bool isNativeReading(char16_t kanji, u16string_view reading, bool nounsOnly = false) {
  if (reading.empty()) return false;
  for (const u16string_view native : kanjiNativeReadings(kanji)) {
    const std::size_t dot = native.find(u'.');
    const u16string stem = toKatakana(native.substr(0, dot));
    const bool whole = dot == u16string_view::npos;
    if (nounsOnly && !whole) continue;
    if (stem.empty() || reading.size() < stem.size() || (whole && reading.size() != stem.size())) continue;
    if (reading.substr(1, stem.size() - 1) == u16string_view(stem).substr(1) &&
        withSound(reading.front(), u'b') == withSound(stem.front(), u'b')) {
      return true;
    }
  }
  return false;
}

// Reads the words of one kanji in analysis[start, end), a run of kanji words, by their sounds where
// the analysis read them natively or as names (粘 ねば, 起 おこし, 覚 さとし), joined as the kanji of a
// word join (茎乳 けいにゅう). The sides (右, 左) and the words of time (二日前 まえ, 三日間) keep their
// readings (右下腹部 みぎかふくぶ).
void readRunBySounds(std::vector<Morpheme>& analysis, std::size_t start, std::size_t end) {
  for (std::size_t k = start; k < end; ++k) {
    Morpheme& word = analysis[k];
    if (word.userWord || word.surface.size() != 1 || isNumeralChar(word.surface[0]) ||
        u16string_view(u"右左前後中間頃").find(word.surface[0]) != u16string_view::npos) {
      continue;
    }
    // The sound that anatomy gives a kanji (臍 さい) before KANJIDIC2's first one (臍 せい).
    u16string_view sound = kanjiSoundReading(word.surface[0]);
    for (const AnatomySound& entry : kAnatomySounds) {
      if (entry.surface == word.surface) {
        sound = entry.sound;
        break;
      }
    }
    if (sound.empty() || sound == word.reading ||
        !(isProperNoun(word.wordClass) || isNativeReading(word.surface[0], word.reading))) {
      continue;
    }
    word.reading = sound;
    // Not with a numeral before it (第一胸神経 いち + きょう): that is a number, not a word's kanji.
    if (k > start && analysis[k - 1].surface.size() == 1 && !isNumeralChar(analysis[k - 1].surface[0]) &&
        joinsSoundBefore(word.surface[0])) {
      joinSounds(analysis[k - 1].reading, word.reading);
    }
  }
}

// In medical prose a compound that the dictionary lacks is cut into words of one kanji, some read
// natively or as names (粘血便 ねば + けつ + べん, 起座呼吸 おこし + ざ, 他覚 た + さとし); a compound of
// medicine reads them by their sounds (ねんけつべん, きざ, たかく). Runs that hold a person's name keep
// their readings. For the analysis of a sentence of medical prose (isMedical).
void readMedicalCompounds(std::vector<Morpheme>& analysis) {
  forEachKanjiRun(analysis, [&](std::size_t start, std::size_t end) {
    if (std::none_of(analysis.begin() + static_cast<std::ptrdiff_t>(start),
                     analysis.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Morpheme& word) { return word.wordClass == WordClass::FamilyName; })) {
      readRunBySounds(analysis, start, end);
    }
  });
}

// A given name of one kanji inside a run of kanji, with no other name beside it, is a compound that
// the dictionary lacks, cut where one of its kanji is also a name (収取 as 収 おさむ + 取 と, 禅智内供
// as 禅 + 智 さとし + 内供, 10 進数 as 進 すすむ + 数): the run's words of one kanji take their sounds
// (しゅうしゅ, ぜんち, しんすう). A name after a family name or beside another name (山本 + 由 + 伸) is
// a person's, and stays; so does one that is also the kanji's own noun (段組 as 段 + 組 くみ).
void readCompoundsCutAtAName(std::vector<Morpheme>& analysis) {
  const auto cutAtAName = [&](std::size_t start, std::size_t end) {
    for (std::size_t k = start; k < end; ++k) {
      if (isProperNoun(analysis[k].wordClass) && analysis[k].wordClass != WordClass::GivenName) return false;
    }
    for (std::size_t k = start; k < end; ++k) {
      const Morpheme& word = analysis[k];
      if (word.wordClass != WordClass::GivenName || word.surface.size() != 1 || word.userWord ||
          isNativeReading(word.surface[0], word.reading, true)) {
        continue;
      }
      const bool nameBefore = k > start && isProperNoun(analysis[k - 1].wordClass);
      const bool nameAfter = k + 1 < end && isProperNoun(analysis[k + 1].wordClass);
      if (!nameBefore && !nameAfter) return true;
    }
    return false;
  };
  forEachKanjiRun(analysis, [&](std::size_t start, std::size_t end) {
    if (cutAtAName(start, end)) readRunBySounds(analysis, start, end);
  });
}

// ---------------------------------------------------------------------------------------------
// Given names

// The last kanji of given names and the readings they take there (翔平 しょうへい, 聡太 そうた,
// 進次郎 しんじろう).
constexpr std::pair<u16string_view, u16string_view> kNameEnds[] = {
    {u"平", u"ヘイ"}, {u"太", u"タ"},   {u"斗", u"ト"},       {u"介", u"スケ"},     {u"輔", u"スケ"},
    {u"助", u"スケ"}, {u"也", u"ヤ"},   {u"哉", u"ヤ"},       {u"弥", u"ヤ"},       {u"希", u"キ"},
    {u"樹", u"キ"},   {u"輝", u"キ"},   {u"貴", u"キ"},       {u"吾", u"ゴ"},       {u"悟", u"ゴ"},
    {u"郎", u"ロウ"}, {u"馬", u"マ"},   {u"次郎", u"ジロウ"}, {u"太郎", u"タロウ"}, {u"司", u"ジ"},
    {u"治", u"ジ"},   {u"彦", u"ヒコ"},
};

}  // namespace

// A given name that IPAdic does not know is cut into two names of one kanji each, read as names
// of their own (藤井 + 聡 さとし + 太 ふとし, 内村 + 航 わたる + 平 たいら). After a name, such a pair
// whose second kanji ends given names (平, 太, 介, 次郎, ...) is one given name: the first kanji takes
// its Sino-Japanese sound and the second the reading that it has there (そうた, こうへい), as most
// such names are read. Names that IPAdic knows are one word, and stay as it reads them.
void readGivenNames(std::vector<Morpheme>& analysis) {
  for (std::size_t i = 0; i + 2 < analysis.size(); ++i) {
    const Morpheme& family = analysis[i];
    Morpheme& first = analysis[i + 1];
    Morpheme& second = analysis[i + 2];
    if (!isProperNoun(family.wordClass) || family.surface.empty() ||
        !(isIdeograph(family.surface.back()) || family.surface.back() == u'々') ||
        !isProperNoun(first.wordClass) || !isProperNoun(second.wordClass) ||
        first.surface.size() != 1 || !isIdeograph(first.surface[0]) || first.userWord || second.userWord) {
      continue;
    }
    // The name ends there: no name of one kanji follows (璃 + 花 + 子); 氏 or 選手 may.
    if (i + 3 < analysis.size() && isProperNoun(analysis[i + 3].wordClass) &&
        analysis[i + 3].surface.size() == 1) {
      continue;
    }
    const auto end = std::find_if(std::begin(kNameEnds), std::end(kNameEnds),
                                  [&](const auto& entry) { return entry.first == second.surface; });
    if (end == std::end(kNameEnds)) continue;
    u16string sound(kanjiSoundReading(first.surface[0]));
    if (sound.empty()) continue;
    u16string ending(end->second);
    joinSounds(sound, ending);
    first.reading = std::move(sound);
    second.reading = std::move(ending);
    i += 2;
  }
}

namespace {

// ---------------------------------------------------------------------------------------------
// Classical style

// Whether a sentence is in classical style: it holds an auxiliary that modern prose does not use
// (消えにけり, 知るべし, 夢のごとし) or ends in one (寒げなり), a negative continued by して (絶えずして),
// or a verb in historical kana (言ふ, ゐる). ける and けれ are left out: alone they are also 蹴る of modern
// text in kana.
bool isClassical(const std::vector<Morpheme>& analysis) {
  for (std::size_t i = 0; i < analysis.size(); ++i) {
    const u16string_view self = analysis[i].surface;
    if (analysis[i].classicalForm) {
      // The auxiliaries of one kana or two stand after a verb, where the analysis also takes a
      // fragment of a modern word for them: つ of counting (1 つ, いつ), き of べき cut by a line
      // end, り of 取り扱い.
      const u16string_view before = i > 0 ? u16string_view(analysis[i - 1].surface) : u16string_view();
      const bool afterVerb = i > 0 && (analysis[i - 1].wordClass == WordClass::VerbStem ||
                                       analysis[i - 1].classicalForm) &&
                             (before.size() >= 2 || (!before.empty() && !isKanaUnit(before.front())));
      const bool afterKana = !before.empty() && isHiraganaUnit(before.back());
      if (isOneOf(self, {u"つ", u"つる", u"つれ", u"てよ", u"き", u"し", u"しか"})) {
        if (afterVerb) return true;
      } else if (isOneOf(self, {u"り", u"る", u"るる", u"るれ", u"れよ"})) {
        if (afterKana) return true;
      } else {
        return true;
      }
    }
    // The honorifics and the polite verb of the classical language, alone or conjugated (咲き給う,
    // 仕る事に候う, 僧にて候); 給 and 候 inside words (給料, 気候) are other words.
    if (!self.empty() && (self.front() == u'給' || self.front() == u'候' || self.front() == u'侍') &&
        (self.size() == 1 ? self.front() == u'候'
                          : self.size() == 2 && isHiraganaUnit(self[1]) &&
                                u16string_view(u"うふひへえはわりるれら").find(self[1]) != u16string_view::npos)) {
      return true;
    }
    // なる after a name: 小諸なる古城 (that stands in 小諸).
    if (self == u"なる" && i > 0 &&
        isProperNoun(analysis[i - 1].wordClass) && i + 1 < analysis.size() &&
        allIdeographs(analysis[i + 1].surface)) {
      return true;
    }
    // The perfective ぬ after a verb's continuative form (出でぬ, 散りぬ; the negative ぬ of 知らぬ
    // stands after another form).
    if (isOneOf(self, {u"ぬ", u"ぬる", u"ぬれ"}) && i > 0 && analysis[i - 1].wordClass == WordClass::VerbStem) {
      return true;
    }
    // す ending a sentence (門出す, 見物す): modern prose says する.
    if (self == u"す" && i > 0 && i + 1 < analysis.size() && analysis[i + 1].surface == u"。") return true;
    // Each sign below ends in one of these kana or holds ゐ or ゑ: other words are passed at once.
    if (self.empty() || (u16string_view(u"りしむふずゆ").find(self.back()) == u16string_view::npos &&
                         self.find_first_of(u"ゐゑ") == u16string_view::npos)) {
      continue;
    }
    if (isOneOf(self, {u"けり", u"べし", u"ごとし", u"らむ", u"けむ", u"たまふ", u"いふ", u"といふ",
                       u"てふ", u"ざり", u"なむ", u"おはす", u"思す"})) {
      return true;
    }
    // The auxiliary む of will after a verb (春死なむ, 掻餅せむ).
    if (self == u"む" && i > 0 && !analysis[i - 1].surface.empty() &&
        isHiraganaUnit(analysis[i - 1].surface.back())) {
      return true;
    }
    if (self.ends_with(u"ず") && !isOneOf(self, {u"必ず", u"まず", u"先ず"}) && i + 2 < analysis.size() &&
        analysis[i + 1].surface == u"し" && analysis[i + 2].surface == u"て") {
      return true;
    }
    if (self.find_first_of(u"ゐゑ") != u16string_view::npos) return true;
    if (self.size() >= 2 && self.back() == u'ふ' && !isKanaUnit(self.front())) return true;
    // A sentence that ends in an auxiliary of the classical language: 寒げなり, 残れり, 満ちたり,
    // 聞こゆ (inside a sentence なり and たり are also modern: 来るなり, 行ったり来たり, and so where
    // a line ends inside a sentence: 非推奨となり / 次の行).
    const bool endsSentence = i + 1 < analysis.size() && isOneOf(analysis[i + 1].surface, {u"。", u"！", u"」"});
    const bool endsText = i + 1 == analysis.size();
    if (i > 0 && ((endsSentence && isOneOf(self, {u"なり", u"たり", u"り", u"ゆ"})) ||
                  (endsText && isOneOf(self, {u"り", u"ゆ"})))) {
      return true;
    }
  }
  return false;
}

}  // namespace

void setUserReadingRules(ReadingRules rules) {
  auto shared = rules.empty() ? nullptr : std::make_shared<const ReadingRules>(std::move(rules));
  std::lock_guard lock(userRulesMutex);
  userRules = std::move(shared);
}

std::vector<Morpheme> adjustReadings(std::vector<Morpheme> analysis) {
  dropOkuriganaReadTwice(analysis);
  readAnatomyCompounds(analysis);
  readUnknownKanji(analysis);
  readTempleNames(analysis);
  const bool medical = isMedical(analysis);
  if (medical) readMedicalCompounds(analysis);
  readCompoundsCutAtAName(analysis);
  joinGluedReadings(analysis);
  splitMinutesFromFractions(analysis);
  analysis = readNumbers(std::move(analysis));
  readWordsInContext(analysis, (medical ? ReadingRules::kMedicalProse : 0) |
                                   (isClassical(analysis) ? ReadingRules::kClassicalStyle : 0));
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
  while (start > 0 && isHiraganaUnit(text[start - 1])) --start;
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
