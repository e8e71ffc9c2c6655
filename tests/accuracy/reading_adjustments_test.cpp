#include "platform/ime/reading_adjustments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ime/compound_dictionary.h"
#include "platform/ime/kanji_readings.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"
#include "tests/accuracy/analysis_readings.h"

namespace orvanta::platform {
namespace {

// Numerals with counters through the real dictionary: IPAdic reads them digit by digit.
TEST(ImeReadingAdjustmentsTest, ReadsNumeralsWithTheirCounters) {
  const TextReading cases[] = {
      {u"三百円", u"サンビャクエン"},
      {u"六百人", u"ロッピャクニン"},
      {u"八百円", u"ハッピャクエン"},
      {u"三千人", u"サンゼンニン"},
      {u"千六百年", u"センロッピャクネン"},
      {u"一本", u"イッポン"},
      {u"三本", u"サンボン"},
      {u"十本", u"ジュッポン"},
      {u"一匹", u"イッピキ"},
      {u"三杯", u"サンバイ"},
      {u"三階", u"サンガイ"},
      {u"六回", u"ロッカイ"},
      {u"八冊", u"ハッサツ"},
      {u"一週間", u"イッシュウカン"},
      {u"八十八歳", u"ハチジュウハッサイ"},
      {u"二十歳", u"ハタチ"},
      {u"一人", u"ヒトリ"},
      {u"二人", u"フタリ"},
      {u"四人", u"ヨニン"},
      {u"十一人", u"ジュウイチニン"},
      {u"四時", u"ヨジ"},
      {u"九時", u"クジ"},
      {u"四月", u"シガツ"},
      {u"九月", u"クガツ"},
      {u"一ヶ月", u"イッカゲツ"},
      {u"三か月", u"サンカゲツ"},
      {u"三分", u"サンプン"},
      {u"四分", u"ヨンプン"},
      {u"二十分", u"ニジュップン"},
      {u"二日", u"フツカ"},
      {u"八日", u"ヨウカ"},
      {u"十四日", u"ジュウヨッカ"},
      {u"二十日", u"ハツカ"},
      {u"二十四日", u"ニジュウヨッカ"},
      {u"十七日", u"ジュウシチニチ"},
      {u"三日間", u"ミッカカン"},
      {u"第一章", u"ダイイッショウ"},
      {u"八節", u"ハッセツ"},
      {u"六巻", u"ロッカン"},
      {u"一歩", u"イッポ"},
      {u"三歩", u"サンポ"},
      {u"十世紀", u"ジュッセイキ"},
      {u"二話", u"ニワ"},
      {u"十脚", u"ジュッキャク"},
      {u"一行目", u"イチギョウメ"},
      {u"一人目", u"ヒトリメ"},
      {u"三人目", u"サンニンメ"},
      {u"三本目", u"サンボンメ"},
      {u"一杯目", u"イッパイメ"},
      {u"二度目", u"ニドメ"},
      {u"三隻", u"サンセキ"},
      {u"一機", u"イッキ"},
      {u"一錠", u"イチジョウ"},
      {u"六畳間", u"ロクジョウマ"},
      {u"四畳", u"ヨジョウ"},
      // Native counters count one and two as ひと and ふた, and from three on as usual.
      {u"一部屋", u"ヒトヘヤ"},
      {u"二晩", u"フタバン"},
      {u"一箱", u"ヒトハコ"},
      {u"三部屋", u"サンヘヤ"},
      // 分の of fractions is minutes and a particle when no number follows.
      {u"六十分の授業", u"ロクジュップンノジュギョウ"},
      {u"三分の一", u"サンブンノイチ"},
      {u"八句", u"ハック"},
      {u"三首", u"サンシュ"},
      {u"九時半", u"クジハン"},
      // A large unit with no numeral before it: 万年 is not 一万年.
      {u"千年も万年も", u"センネンモマンネンモ"},
      {u"一万年", u"イチマンネン"},
      {u"百二十五里", u"ヒャクニジュウゴリ"},
      {u"三幅", u"サンプク"},
      {u"一棹", u"ヒトサオ"},
      {u"四十坪", u"ヨンジュッツボ"},
      {u"一坪", u"ヒトツボ"},
      // 廿 and 卅 for 二十 and 三十.
      {u"廿八日", u"ニジュウハチニチ"},
      {u"卅日", u"サンジュウニチ"},
      // Counters of things, matches, households and editions, each with its sound changes; the
      // analysis alone read 三基 みき, 三膳 みよし and 三組 as names.
      {u"三基", u"サンキ"},
      {u"六基", u"ロッキ"},
      {u"三膳", u"サンゼン"},
      {u"十貫", u"ジュッカン"},
      {u"六局", u"ロッキョク"},
      {u"八画", u"ハッカク"},
      {u"三票", u"サンビョウ"},
      {u"六敗", u"ロッパイ"},
      {u"三編", u"サンペン"},
      {u"三遍", u"サンベン"},
      {u"八勝", u"ハッショウ"},
      {u"十戦", u"ジュッセン"},
      {u"六体", u"ロクタイ"},
      {u"八店", u"ハッテン"},
      {u"六戸", u"ロッコ"},
      {u"三世帯", u"サンセタイ"},
      {u"十周年", u"ジュッシュウネン"},
      {u"三品", u"サンピン"},
      {u"四人前", u"ヨニンマエ"},
      {u"一束", u"ヒトタバ"},
      {u"八束", u"ハチタバ"},
      {u"一房", u"ヒトフサ"},
      {u"二口", u"フタクチ"},
      {u"五尺七寸", u"ゴシャクナナスン"},
      {u"三尺", u"サンジャク"},
      {u"一斗", u"イット"},
      {u"二樽", u"フタタル"},
      // A date named by its numerals after a middle dot, digit by digit.
      {u"五・一五事件", u"ゴ・イチゴジケン"},
      {u"九・一一の", u"キュウ・イチイチノ"},
      // Place names stay: 八戸 is the city.
      {u"八戸", u"ハチノヘ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingOf(MecabAnalyzer::shared().parse(c.text)), c.reading) << utf16ToUtf8(c.text);
  }
}

TEST(ImeReadingAdjustmentsTest, ReadsTheSameNumeralsByWhatSurroundsThem) {
  const struct {
    std::u16string_view text, reading;
  } cases[] = {
      {u"四月一日", u"シガツツイタチ"},                                                  // a date
      {u"毎月一日に", u"マイツキツイタチニ"}, {u"一日に二回", u"イチニチニニカイ"},      // a length of time
      {u"十分ほど", u"ジュップンホド"},                                                  // minutes
      {u"三時十分", u"サンジジュップン"},     {u"十分に注意", u"ジュウブンニチュウイ"},  // enough
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingOf(MecabAnalyzer::shared().parse(c.text)), c.reading) << utf16ToUtf8(c.text);
  }
}

// The reading of the morphemes that hold no Arabic digit: what ruby sets over the counter when the
// number before it is written in digits.
std::u16string readingAfterDigits(const std::vector<Morpheme>& analysis) {
  std::u16string reading;
  for (const auto& morpheme : analysis) {
    const bool digits =
        morpheme.surface.find_first_of(u"0123456789０１２３４５６７８９") != std::u16string::npos;
    if (!digits) reading += morpheme.reading;
  }
  return reading;
}

// A number in digits is not a kanji, so the counter is a run of its own and must carry the sound
// change that the number makes, exactly as after kanji numerals.
TEST(ImeReadingAdjustmentsTest, ReadsTheCounterAfterArabicDigitsAsTheNumberMakesIt) {
  const struct {
    std::u16string_view text, counter;
  } cases[] = {
      {u"1本", u"ポン"},
      {u"3本", u"ボン"},
      {u"100本", u"ポン"},
      {u"3,000本", u"ボン"},
      {u"10分", u"プン"},
      {u"１０分", u"プン"},
      {u"5分", u"フン"},
      {u"4分", u"プン"},
      {u"1杯", u"パイ"},
      {u"8匹", u"ピキ"},
      {u"6階", u"カイ"},
      {u"3階", u"ガイ"},
      {u"20歳", u"サイ"},
      {u"2024年", u"ネン"},
      {u"3人", u"ニン"},
      {u"４月", u"ガツ"},
      {u"15日", u"ニチ"},
      {u"2日", u"カ"},
      {u"14日間", u"カカン"},
      {u"3ヶ月", u"カゲツ"},
      {u"1か所", u"カショ"},
      // Readings that do not split over digits and counter leave the counter its plain reading.
      {u"4月1日", u"ガツニチ"},
      {u"1人", u"ニン"},
      {u"2人", u"ニン"},
      // No counter, or a separator that does not group thousands: only the digits after it count.
      {u"10の木", u"ノキ"},
      {u"1,3本", u"ボン"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingAfterDigits(MecabAnalyzer::shared().parse(c.text)), c.counter) << utf16ToUtf8(c.text);
  }
  // MeCab keeps ASCII digits as one word and splits full-width ones; either way the number is ten.
  const std::vector<Morpheme> split = {{u"1", u""}, {u"0", u""}, {u"分", u"フン"}};
  EXPECT_EQ(readingAfterDigits(adjustReadings(split)), u"プン");
}

// The word rules, on analyses made by hand so that they do not hang on the dictionary's choices.
TEST(ImeReadingAdjustmentsTest, ReadsWordsByTheirNeighbours) {
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"人気", u"ニンキ"}, {u"の", u"ノ"}, {u"ない", u"ナイ"}}, u"ヒトケノナイ"},
      {{{u"人気", u"ニンキ"}, {u"が", u"ガ"}, {u"ある", u"アル"}}, u"ニンキガアル"},
      {{{u"一日", u"イチニチ"}, {u"中", u"チュウ"}}, u"イチニチジュウ"},
      {{{u"会議", u"カイギ"}, {u"中", u"チュウ"}}, u"カイギチュウ"},
      {{{u"若者", u"ワカモノ"}, {u"の", u"ノ"}, {u"間", u"マ"}}, u"ワカモノノアイダ"},
      {{{u"茶", u"チャ"}, {u"の", u"ノ"}, {u"間", u"マ"}}, u"チャノマ"},
      {{{u"気", u"キ"}, {u"に", u"ニ"}, {u"入っ", u"ハイッ"}}, u"キニイッ"},
      {{{u"箱", u"ハコ"}, {u"に", u"ニ"}, {u"入っ", u"ハイッ"}}, u"ハコニハイッ"},
      {{{u"駅", u"エキ"}, {u"へ", u"ヘ"}, {u"行っ", u"オコナッ"}}, u"エキヘイッ"},
      {{{u"調査", u"チョウサ"}, {u"を", u"ヲ"}, {u"行っ", u"オコナッ"}}, u"チョウサヲオコナッ"},
      {{{u"希望", u"キボウ"}, {u"を", u"ヲ"}, {u"抱い", u"ダイ"}}, u"キボウヲイダイ"},
      {{{u"子", u"コ"}, {u"を", u"ヲ"}, {u"抱い", u"ダイ"}}, u"コヲダイ"},
      {{{u"日本", u"ニッポン"}}, u"ニホン"},
      {{{u"正しく", u"マサシク"}, {u"ない", u"ナイ"}}, u"タダシクナイ"},
      {{{u"臭い", u"クサイ"}, {u"が", u"ガ"}, {u"する", u"スル"}}, u"ニオイガスル"},
      {{{u"大人気", u"ダイニンキ"}, {u"ない", u"ナイ"}}, u"オトナゲナイ"},
      {{{u"大人気", u"ダイニンキ"}, {u"だ", u"ダ"}}, u"ダイニンキダ"},
      {{{u"4", u""}, {u"月", u"ツキ"}}, u"シガツ"},
      {{{u"１２", u""}, {u"月", u"ツキ"}}, u"ジュウニガツ"},
      {{{u"13", u""}, {u"月", u"ツキ"}}, u"ツキ"},
      {{{u"満", u"マン"}, {u"月", u"ツキ"}}, u"マンツキ"},
      {{{u"親", u"シン"}, {u"プロセス", u"プロセス"}}, u"オヤプロセス"},
      {{{u"親", u"シン"}, {u"米", u"ベイ"}}, u"シンベイ"},
      {{{u"後", u"ノチ"}, {u"で", u"デ"}}, u"アトデ"},
      {{{u"後", u"ノチ"}, {u"に", u"ニ"}}, u"ノチニ"},
      {{{u"甲", u"カブト"}, {u"は", u"ハ"}, {u"乙", u"オツ"}}, u"コウハオツ"},
      {{{u"手", u"テ"}, {u"の", u"ノ"}, {u"甲", u"カブト"}}, u"テノコウ"},
      {{{u"長い", u"ナガイ"}, {u"間", u"マ"}}, u"ナガイアイダ"},
      {{{u"吹き", u"フキ", false, WordClass::VerbStem}, {u"入る", u"ハイル"}}, u"フキイル"},
      {{{u"吹き", u"フキ"}, {u"入る", u"ハイル"}}, u"フキハイル"},  // not a verb's stem
      {{{u"何", u"ナン"}, {u"人", u"ニン"}, {u"も", u"モ"}, {u"、", u"、"}}, u"ナンピトモ、"},
      {{{u"何", u"ナン"}, {u"人", u"ニン"}, {u"も", u"モ"}, {u"来", u"キ"}}, u"ナンニンモキ"},
      {{{u"上手", u"ジョウズ"}, {u"から", u"カラ"}}, u"カミテカラ"},
      {{{u"下手", u"ヘタ"}, {u"へ", u"ヘ"}}, u"シモテヘ"},
      {{{u"一枚", u"イチマイ"}, {u"上手", u"ウワテ"}, {u"から", u"カラ"}}, u"イチマイウワテカラ"},
      {{{u"上手", u"ジョウズ"}, {u"に", u"ニ"}}, u"ジョウズニ"},
      {{{u"分別", u"フンベツ"}, {u"し", u"シ"}}, u"ブンベツシ"},
      {{{u"分別", u"フンベツ"}, {u"が", u"ガ"}}, u"フンベツガ"},
      {{{u"古き", u"フルキ"}, {u"都", u"ト"}}, u"フルキミヤコ"},
      {{{u"京", u"キョウ"}, {u"の", u"ノ"}, {u"都", u"ト"}}, u"キョウノミヤコ"},
      {{{u"東京", u"トウキョウ"}, {u"都", u"ト"}}, u"トウキョウト"},
      {{{u"我", u"ワガ"}, {u"は", u"ハ"}}, u"ワレハ"},
      {{{u"我", u"ワガ"}, {u"国", u"クニ"}}, u"ワガクニ"},
      {{{u"初日", u"ショニチ"}, {u"を", u"ヲ"}, {u"拝ん", u"オガン"}}, u"ハツヒヲオガン"},
      {{{u"初日", u"ショニチ"}, {u"を", u"ヲ"}, {u"迎え", u"ムカエ"}}, u"ショニチヲムカエ"},
      {{{u"心中", u"シンジュウ"}, {u"お", u"オ"}, {u"察し", u"サッシ"}}, u"シンチュウオサッシ"},
      {{{u"無理", u"ムリ"}, {u"心中", u"シンジュウ"}}, u"ムリシンジュウ"},
      {{{u"一見", u"イッケン"}, {u"の", u"ノ"}, {u"客", u"キャク"}}, u"イチゲンノキャク"},
      {{{u"一見", u"イッケン"}, {u"し", u"シ"}}, u"イッケンシ"},
      {{{u"目下", u"モッカ"}, {u"の", u"ノ"}, {u"者", u"モノ"}}, u"メシタノモノ"},
      {{{u"目下", u"モッカ"}, {u"の", u"ノ"}, {u"ところ", u"トコロ"}}, u"モッカノトコロ"},
      {{{u"日本画", u"ニホンガ"}, {u"の", u"ノ"}, {u"大家", u"オオヤ"}}, u"ニホンガノタイカ"},
      {{{u"アパート", u"アパート"}, {u"の", u"ノ"}, {u"大家", u"オオヤ"}}, u"アパートノオオヤ"},
      {{{u"仏", u"フツ"}, {u"の", u"ノ"}}, u"ホトケノ"},
      {{{u"日", u"ニチ"}, {u"仏", u"フツ"}, {u"の", u"ノ"}}, u"ニチフツノ"},
      {{{u"此", u""}, {u"の", u"ノ"}}, u"コノ"},
      {{{u"明日", u"アシタ"}, {u"へ", u"ヘ"}}, u"アスヘ"},
      {{{u"食品", u"ショクヒン"}, {u"会社", u"カイシャ"}}, u"ショクヒンガイシャ"},
      {{{u"各", u"カク"}, {u"会社", u"カイシャ"}}, u"カクカイシャ"},
      {{{u"仮", u"カリ"}, {u"止め", u"トメ"}}, u"カリドメ"},
      {{{u"受け", u"ウケ", false, WordClass::VerbStem}, {u"止め", u"トメ"}}, u"ウケトメ"},
      {{{u"本", u"ホン"}, {u"締め", u"シメ"}}, u"ホンジメ"},
      {{{u"島", u"シマ"}, {u"を", u"ヲ"}, {u"後", u"ゴ"}, {u"に", u"ニ"}, {u"し", u"シ"}}, u"シマヲアトニシ"},
      {{{u"床", u"ユカ"}, {u"に", u"ニ"}, {u"就い", u"ツイ"}}, u"トコニツイ"},
      {{{u"床", u"ユカ"}, {u"に", u"ニ"}, {u"座っ", u"スワッ"}}, u"ユカニスワッ"},
      {{{u"下手", u"ヘタ"}, {u"に", u"ニ"}, {u"出", u"デ"}}, u"シタテニデ"},
      {{{u"下手", u"ヘタ"}, {u"に", u"ニ"}, {u"書く", u"カク"}}, u"ヘタニカク"},
      {{{u"炉", u"ロ"}, {u"の", u"ノ"}, {u"傍", u"ハタ"}}, u"ロノソバ"},
      {{{u"梅", u"ウメ"}, {u"の", u"ノ"}, {u"香", u"コウ"}}, u"ウメノカ"},
      {{{u"お", u"オ"}, {u"香", u"コウ"}}, u"オコウ"},
      {{{u"翁", u"オウ"}, {u"は", u"ハ"}}, u"オキナハ"},
      {{{u"芭蕉", u"バショウ"}, {u"翁", u"オウ"}}, u"バショウオウ"},
      {{{u"白髪", u"ハクハツ"}, {u"が", u"ガ"}}, u"シラガガ"},
      {{{u"首", u"シュ"}, {u"の", u"ノ"}, {u"札", u"サツ"}}, u"シュノフダ"},
      {{{u"千円", u"センエン"}, {u"札", u"サツ"}}, u"センエンサツ"},
      {{{u"発疹", u"ハッシン"}, {u"、", u"、"}, {u"悪心", u"アクシン"}}, u"ハッシン、オシン"},
      {{{u"命令", u"メイレイ"}, {u"の", u"ノ"}, {u"下", u"シタ"}, {u"に", u"ニ"}}, u"メイレイノモトニ"},
      {{{u"机", u"ツクエ"}, {u"の", u"ノ"}, {u"下", u"シタ"}, {u"に", u"ニ"}}, u"ツクエノシタニ"},
      {{{u"十月十日", u"トツキトウカ"}, {u"は", u"ハ"}}, u"ジュウガツトオカハ"},
      {{{u"年", u"トシ"}, {u"三分", u"サンプン"}}, u"ネンサンブ"},
      {{{u"三", u"サン"}, {u"割", u"ワリ"}, {u"一分", u"イップン"}}, u"サンワリイチブ"},
      {{{u"三時", u"サンジ"}, {u"十分", u"ジュップン"}}, u"サンジジュップン"},
      {{{u"見物", u"ケンブツ"}, {u"だ", u"ダ"}}, u"ミモノダ"},
      {{{u"見物", u"ケンブツ"}, {u"し", u"シ"}}, u"ケンブツシ"},
      {{{u"最中", u"サイチュウ"}, {u"を", u"ヲ"}, {u"食べ", u"タベ"}}, u"モナカヲタベ"},
      {{{u"最中", u"サイチュウ"}, {u"に", u"ニ"}, {u"食べ", u"タベ"}}, u"サイチュウニタベ"},
      {{{u"市場", u"シジョウ"}, {u"で", u"デ"}, {u"魚", u"サカナ"}, {u"を", u"ヲ"}, {u"買っ", u"カッ"}},
       u"イチバデサカナヲカッ"},
      {{{u"市場", u"シジョウ"}, {u"で", u"デ"}, {u"取引", u"トリヒキ"}}, u"シジョウデトリヒキ"},
      {{{u"夢", u"ユメ"}, {u"か", u"カ"}, {u"現", u"ゲン"}, {u"か", u"カ"}}, u"ユメカウツツカ"},
      {{{u"現", u"ゲン"}, {u"に", u"ニ"}}, u"ゲンニ"},
      {{{u"関係", u"カンケイ"}, {u"の", u"ノ"}, {u"下", u"シタ"}, {u"において", u"ニオイテ"}},
       u"カンケイノモトニオイテ"},
      {{{u"法", u"ホウ"}, {u"の", u"ノ"}, {u"下", u"シタ"}, {u"の", u"ノ"}}, u"ホウノモトノ"},
      {{{u"空", u"ソラ"}, {u"に", u"ニ"}, {u"なっ", u"ナッ"}}, u"カラニナッ"},
      {{{u"空", u"ソラ"}, {u"に", u"ニ"}, {u"浮かぶ", u"ウカブ"}}, u"ソラニウカブ"},
      {{{u"て", u"テ"}, {u"いる", u"イル"}, {u"間", u"マ"}, {u"に", u"ニ"}}, u"テイルアイダニ"},
      {{{u"入眠", u"ニュウミン", false, WordClass::VerbalNoun}, {u"中", u"ナカ"}}, u"ニュウミンチュウ"},
      {{{u"家", u"イエ"}, {u"の", u"ノ"}, {u"中", u"ナカ"}}, u"イエノナカ"},
      {{{u"紙", u"カミ"}, {u"詰まり", u"ツマリ"}}, u"カミヅマリ"},
      {{{u"藁", u"ワラ"}, {u"塚", u"ツカ"}}, u"ワラヅカ"},
      {{{u"十", u"ジュウ"}, {u"卓", u"タク"}}, u"ジュッタク"},
      {{{u"預け", u"アヅケ"}, {u"た", u"タ"}}, u"アズケタ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingOf(adjustReadings(c.analysis)), c.reading);
  }
}

// 影 after a noun of an act or of a finding is the shadow on an image (浸潤影 しんじゅんえい,
// 腫瘤影); after one kanji or a particle it stays かげ.
TEST(ImeReadingAdjustmentsTest, ReadsTheShadowOfAnImageAfterANounOfAnAct) {
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"浸潤", u"シンジュン", false, WordClass::VerbalNoun}, {u"影", u"カゲ"}}, u"シンジュンエイ"},
      {{{u"木", u"キ"}, {u"影", u"カゲ"}}, u"キカゲ"},
      {{{u"腫瘤", u"シュリュウ"}, {u"影", u"カゲ"}}, u"シュリュウエイ"},  // a finding of two kanji
      {{{u"浸潤", u"シンジュン", false, WordClass::VerbalNoun}, {u"の", u"ノ"}, {u"影", u"カゲ"}},
       u"シンジュンノカゲ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingOf(adjustReadings(c.analysis)), c.reading);
  }
}

// A sentence in classical style gives 夜 and 行く their literary readings; modern prose, and a
// modern verb that shares a classical ending's kana (ける of 蹴る), keep theirs.
TEST(ImeReadingAdjustmentsTest, ReadsLiteraryWordsInClassicalStyle) {
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"夜", u"ヨル"}, {u"は", u"ハ"}, {u"明け", u"アケ"}, {u"に", u"ニ"}, {u"けり", u"ケリ"}},
       u"ヨハアケニケリ"},
      {{{u"行く", u"イク"}, {u"河", u"カワ"}, {u"絶えず", u"タエズ"}, {u"し", u"シ"}, {u"て", u"テ"}},
       u"ユクカワタエズシテ"},
      {{{u"夜", u"ヨル"}, {u"に", u"ニ"}, {u"想ふ", u"オモフ"}}, u"ヨニオモフ"},
      {{{u"夜", u"ヨル"}, {u"に", u"ニ"}, {u"行く", u"イク"}}, u"ヨルニイク"},
      {{{u"夜", u"ヨル"}, {u"に", u"ニ"}, {u"ける", u"ケル"}}, u"ヨルニケル"},
      {{{u"行く", u"イク"}, {u"人", u"ヒト"}, {u"寒げ", u"サムゲ"}, {u"なり", u"ナリ"}, {u"。", u"。"}},
       u"ユクヒトサムゲナリ。"},
      {{{u"夜", u"ヨル"}, {u"残れ", u"ノコレ"}, {u"り", u"リ"}}, u"ヨノコレリ"},
      {{{u"東", u"アズマ"},
        {u"の", u"ノ"},
        {u"方", u"ホウ"},
        {u"に", u"ニ"},
        {u"ゆき", u"ユキ"},
        {u"けり", u"ケリ"}},
       u"アズマノカタニユキケリ"},
      {{{u"駅", u"エキ"}, {u"の", u"ノ"}, {u"方", u"ホウ"}, {u"に", u"ニ"}, {u"行く", u"イク"}},
       u"エキノホウニイク"},
      // なり and たり inside a sentence are modern too.
      {{{u"夜", u"ヨル"}, {u"来る", u"クル"}, {u"なり", u"ナリ"}, {u"、", u"、"}}, u"ヨルクルナリ、"},
      // A form that the dictionary conjugates as classical (栄えし's し, 果てつ's つ); the つ of
      // counting (1 つ) that the analysis takes for it is not one.
      {{{u"栄え", u"サカエ", false, WordClass::VerbStem},
        {u"し", u"シ", false, WordClass::Other, true},
        {u"都", u"ミヤコ"},
        {u"の", u"ノ"},
        {u"夜", u"ヨル"}},
       u"サカエシミヤコノヨ"},
      {{{u"積み果て", u"ツミハテ", false, WordClass::VerbStem},
        {u"つ", u"ツ", false, WordClass::Other, true},
        {u"夜", u"ヨル"}},
       u"ツミハテツヨ"},
      {{{u"1", u""}, {u"つ", u"ツ", false, WordClass::Other, true}, {u"の", u"ノ"}, {u"夜", u"ヨル"}},
       u"ツノヨル"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readingOf(adjustReadings(c.analysis)), c.reading);
  }
}

// Words whose sense the words beside them settle, through the real analysis, each beside a
// sentence where the dictionary's reading stays.
TEST(ImeReadingAdjustmentsTest, ReadsPeopleCornersTastesAndCardsByTheirNeighbours) {
  const TextReading cases[] = {
      {u"係の方にお尋ねください。", u"カカリノカタニオタズネクダサイ。"},
      {u"駅の方に歩く。", u"エキノホウニアルク。"},
      {u"辛いカレーを食べた。", u"カライカレーヲタベタ。"},
      {u"辛い日々だった。", u"ツライヒビダッタ。"},
      {u"机の角に足をぶつけた。", u"ツクエノカドニアシヲブツケタ。"},
      {u"三角形の角を測る。", u"サンカッケイノカクヲハカル。"},
      {u"色紙に寄せ書きをした。", u"シキシニヨセガキヲシタ。"},
      {u"色紙を折った。", u"イロガミヲオッタ。"},
      {u"右下肺野に影がある。", u"ウカハイヤニカゲガアル。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// Terms of anatomy, the older prose of novels and the roads of places, each beside a sentence
// where the dictionary's reading stays.
TEST(ImeReadingAdjustmentsTest, ReadsTermsOfAnatomyOlderProseAndRoadsByTheirNeighbours) {
  const TextReading cases[] = {
      {u"右肺下葉に結節を認めた。", u"ミギハイカヨウニケッセツヲミトメタ。"},
      {u"左肺上葉の腫瘤。", u"ヒダリハイジョウヨウノシュリュウ。"},
      {u"頸静脈孔を通る。", u"ケイジョウミャクコウヲトオル。"},
      {u"針の孔に糸を通す。", u"ハリノアナニイトヲトオス。"},
      {u"石炭をば早や積み果てつ。", u"セキタンヲバハヤツミハテツ。"},
      {u"小供の時から損ばかり。", u"コドモノトキカラソンバカリ。"},
      {u"木曾路はすべて山の中である。", u"キソジハスベテヤマノナカデアル。"},
      {u"富士山に登る。", u"フジサンニノボル。"},
      {u"数え年で九十九、白寿を迎えた。", u"カゾエドシデクジュウク、ハクジュヲムカエタ。"},
      {u"賠償を請求することを得。", u"バイショウヲセイキュウスルコトヲウ。"},
      {u"智に働けば角が立つ。", u"チニハタラケバカドガタツ。"},
      {u"角を曲がる。", u"カドヲマガル。"},
      {u"いと静にて", u"イトシズカニテ"},
      {u"年も又旅人也。", u"トシモマタタビビトナリ。"},
      {u"故郷を出でてより", u"コキョウヲイデテヨリ"},
      {u"主人が云った。", u"シュジンガイッタ。"},
      {u"兎に角、行って見よう。", u"トニカク、イッテミヨウ。"},
      {u"兎に餌をやった。", u"ウサギニエサヲヤッタ。"},
      {u"試験を行って来た。", u"シケンヲオコナッテキタ。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// お before native words, -初める after a verb, the lymph node and the memorial of the forty-ninth
// day, each beside a sentence where the dictionary's reading stays.
TEST(ImeReadingAdjustmentsTest, ReadsHonorificsBeginningsNodesAndMemorialsByTheirNeighbours) {
  const TextReading cases[] = {
      {u"ぶらぶら御歩きになった。", u"ブラブラオアルキニナッタ。"},
      {u"御説明を受けた。", u"ゴセツメイヲウケタ。"},
      {u"桜が咲き初めた。", u"サクラガサキソメタ。"},
      {u"まだあげ初めし前髪の", u"マダアゲソメシマエガミノ"},
      {u"年の初めに会った。", u"トシノハジメニアッタ。"},
      {u"女御、更衣あまた", u"ニョウゴ、コウイアマタ"},
      {u"四十九日の法要を営む。", u"シジュウクニチノホウヨウヲイトナム。"},
      {u"四十九人が集まった。", u"ヨンジュウキュウニンガアツマッタ。"},
      {u"頸部リンパ節を触知する。", u"ケイブリンパセツヲショクチスル。"},
      {u"珠に非ざること", u"タマニアラザルコト"},
      {u"大腿骨頭の壊死。", u"ダイタイコツトウノエシ。"},
      {u"心電図で洞停止を認めた。", u"シンデンズデドウテイシヲミトメタ。"},
      {u"大きな洞に入った。", u"オオキナホラニハイッタ。"},
      {u"手関節の掌側で触れる。", u"シュカンセツノショウソクデフレル。"},
      {u"手紙を書いた。", u"テガミヲカイタ。"},
      {u"左下肢の浮腫を認めた。", u"ヒダリカシノフシュヲミトメタ。"},
      {u"灰白色便を認めた。", u"カイハクショクベンヲミトメタ。"},
      {u"歌会に出た。", u"ウタカイニデタ。"},
      {u"日本銀行と日本郵便。", u"ニッポンギンコウトニッポンユウビン。"},
      {u"日本の銀行、日本一の山。", u"ニホンノギンコウ、ニホンイチノヤマ。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// Kanji that IPAdic does not know take their Sino-Japanese sounds from KANJIDIC2 inside a compound,
// joined as compounds join them; alone, a noun before a particle takes KANJIDIC2's one native reading
// of it, and otherwise they stay unread.
TEST(ImeReadingAdjustmentsTest, ReadsUnknownKanjiOfACompoundByTheirSounds) {
  if (kanjiSoundReading(U'膵').empty()) GTEST_SKIP() << "built without KANJIDIC2";
  const TextReading texts[] = {
      {u"膵頭部癌の術後である。", u"スイトウブガンノジュツゴデアル。"},
      {u"鼠径部の膨隆を認めた。", u"ソケイブノボウリュウヲミトメタ。"},
      {u"膝窩動脈の拍動。", u"シッカドウミャクノハクドウ。"},  // 膝 of anatomy joined to 窩
  };
  expectReadings(MecabAnalyzer::shared(), texts);
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"膝窩", u""}, {u"を", u"ヲ"}}, u"シッカヲ"},            // ツ before k
      {{{u"膵", u""}, {u"頭部", u"トウブ"}}, u"スイトウブ"},      // beside a kanji word
      {{{u"悉", u""}, {u"皆", u""}}, u"シッカイ"},                // two words of one kanji each
      {{{u"の", u"ノ"}, {u"膵", u""}, {u"。", u"。"}}, u"ノ。"},  // alone
      {{{u"粂", u""}, {u"次郎", u"ジロウ"}}, u"ジロウ"},          // in a compound, but no sound in KANJIDIC2
      {{{u"霙", u""}, {u"が", u"ガ"}}, u"ミゾレガ"},  // alone before a particle: its one noun reading
      {{{u"偶", u""}, {u"、", u"、"}}, u"、"},        // before a mark: none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16ToUtf8(readingOf(adjustReadings(c.analysis))), utf16ToUtf8(c.reading))
        << utf16ToUtf8(c.analysis.front().surface);
  }
}

// A kanji that IPAdic does not know, with okurigana after it, takes the reading of KANJIDIC2 that
// the okurigana fit: as written there, conjugated, or with more or less of the word in kana.
TEST(ImeReadingAdjustmentsTest, ReadsAnUnknownKanjiByTheOkuriganaAfterIt) {
  if (kanjiNativeReadings(U'惧').empty()) GTEST_SKIP() << "built without KANJIDIC2";
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"惧", u""}, {u"れる", u"レル"}}, u"オソレル"},                    // as KANJIDIC2 writes it
      {{{u"惧", u""}, {u"れ", u"レ"}, {u"た", u"タ"}}, u"オソレタ"},        // a verb of one row
      {{{u"嗤", u""}, {u"わ", u"ワ"}, {u"ない", u"ナイ"}}, u"ワラワナイ"},  // of five rows
      {{{u"敢", u""}, {u"て", u"テ"}}, u"アエテ"},                          // less in kana
      {{{u"殆", u""}, {u"んど", u"ンド"}}, u"ホトンド"},                    // more in kana
      {{{u"見", u"ミ"}, {u"做", u""}, {u"し", u"シ"}}, u"ミナシ"},
      {{{u"惧", u""}, {u"ざ", u"ザ"}}, u"ザ"},  // nothing fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16ToUtf8(readingOf(adjustReadings(c.analysis))), utf16ToUtf8(c.reading))
        << utf16ToUtf8(c.analysis.front().surface);
  }
}

// Compounds of anatomy read their words by their Sino-Japanese sounds where the run names parts
// of the body; words outside anatomy, and runs of one part alone, keep the dictionary's readings.
TEST(ImeReadingAdjustmentsTest, ReadsCompoundsOfAnatomyByTheirSounds) {
  const TextReading cases[] = {
      {u"腸腰筋膿瘍を認めた。", u"チョウヨウキンノウヨウヲミトメタ。"},
      {u"棘上筋腱の断裂。", u"キョクジョウキンケンノダンレツ。"},
      {u"足底腱膜炎の患者。", u"ソクテイケンマクエンノカンジャ。"},
      {u"肩甲骨内側縁の痛み。", u"ケンコウコツナイソクエンノイタミ。"},
      {u"上腕骨外側上顆炎", u"ジョウワンコツガイソクジョウカエン"},
      {u"舟状骨骨折と月状骨の脱臼。", u"シュウジョウコツコッセツトゲツジョウコツノダッキュウ。"},
      {u"烏口腕筋の起始は烏口突起である。", u"ウコウワンキンノキシハウコウトッキデアル。"},
      {u"左下腹部に圧痛がある。", u"ヒダリカフクブニアッツウガアル。"},
      {u"政府筋によると", u"セイフスジニヨルト"},
      {u"肩や腰が痛い。", u"カタヤコシガイタイ。"},
      {u"右足骨折で入院した。", u"ミギアシコッセツデニュウインシタ。"},
      {u"鶏の胸肉。", u"ニワトリノムネニク。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// Words of medicine as physicians say them, companies named にっぽん, a shrine, gathering and the
// chief point; with sentences where the dictionary's reading stays.
TEST(ImeReadingAdjustmentsTest, ReadsTermsOfMedicineCompaniesAndShrinesByTheirNeighbours) {
  const TextReading cases[] = {
      {u"口腔内崩壊錠に変えた。", u"コウクウナイホウカイジョウニカエタ。"},
      {u"腹腔穿刺を行った。", u"フククウセンシヲオコナッタ。"},
      {u"易疲労感と易感染性がある。", u"イヒロウカントイカンセンセイガアル。"},
      {u"鎮静薬を静注する。", u"チンセイヤクヲジョウチュウスル。"},
      {u"三角筋に筋注する。", u"サンカクキンニキンチュウスル。"},
      {u"漢方薬は生薬からなる。", u"カンポウヤクハショウヤクカラナル。"},
      {u"耳鳴がある。", u"ジメイガアル。"},
      {u"耳鳴りがする。", u"ミミナリガスル。"},
      {u"患部に熱感がある。", u"カンブニネッカンガアル。"},
      {u"易しい問題。", u"ヤサシイモンダイ。"},
      {u"日本製鉄の工場。", u"ニッポンセイテツノコウジョウ。"},
      {u"日本の製鉄所。", u"ニホンノセイテツショ。"},
      {u"この社には神が祀られている。", u"コノヤシロニハカミガマツラレテイル。"},
      {u"わが社の方針。", u"ワガシャノホウシン。"},
      {u"代表が集った。", u"ダイヒョウガツドッタ。"},
      {u"本件の主たる争点。", u"ホンケンノオモタルソウテン。"},
      {u"かずら橋の架け替えが終わった。", u"カズラバシノカケカエガオワッタ。"},
      {u"掛け替えのない人。", u"カケガエノナイヒト。"},
      {u"おい、お出よ。", u"オイ、オイデヨ。"},
      {u"菜の花や月は東に", u"ナノハナヤツキハヒガシニ"},
      // Okurigana that IPAdic's word holds in its reading are read once (仇討 アダウチ + ちの).
      {u"仇討ちの本望を遂げた。", u"アダウチノホンモウヲトゲタ。"},
      {u"子供も来た。", u"コドモモキタ。"},
      {u"警告を無視しない。", u"ケイコクヲムシシナイ。"},
      {u"或る日のことである。", u"アルヒノコトデアル。"},
      {u"と云えば、", u"トイエバ、"},
      {u"元首相の旧邸が残る。", u"モトシュショウノキュウテイガノコル。"},
      {u"しだれ桜が満開となった。", u"シダレザクラガマンカイトナッタ。"},
      {u"桜が咲いた。", u"サクラガサイタ。"},
      {u"白妙の衣干したり天の香具山", u"シロタエノコロモホシタリアマノカグヤマ"},
      {u"天の声を聞く。", u"テンノコエヲキク。"},
      {u"琴が二面ある。", u"コトガニメンアル。"},
      // Months counted in a term of a statute or a sentence, not a month of the year.
      {u"三月以上十年以下の拘禁刑に処する。", u"サンゲツイジョウジュウネンイカノコウキンケイニショスル。"},
      {u"被告人を拘禁刑二年六月に処する。", u"ヒコクニンヲコウキンケイニネンロクゲツニショスル。"},
      {u"令和二年六月に施行する。", u"レイワニネンロクガツニシコウスル。"},
      {u"失火ノ場合ニハ之ヲ適用セス", u"シッカノバアイニハコレヲテキヨウセス"},
      {u"大人六百円、小人三百円です。", u"オトナロッピャクエン、ショウニンサンビャクエンデス。"},
      {u"やがて来む寿永の秋", u"ヤガテコムジュエイノアキ"},
      {u"竹木を所有する。", u"チクボクヲショユウスル。"},
      {u"菜の", u"ナノ"},
      {u"寄つても宜いではないか", u"ヨツテモヨイデハナイカ"},
      {u"東の奥に生ひ出でたる人", u"ヒガシノオクニオヒイデタルヒト"},
      // A temple that the dictionary does not know, by the sounds of its kanji; 山寺 stays.
      {u"雪舟ゆかりの宝福寺で。", u"セッシュウユカリノホウフクジデ。"},
      {u"山寺に登る。", u"ヤマデラニノボル。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// A compound that IPAdic cuts where one of its kanji is also a given name is read by its kanji's
// sounds; people's names and a name that is also the kanji's own noun stay.
TEST(ImeReadingAdjustmentsTest, ReadsACompoundCutAtAGivenNameByItsSounds) {
  if (kanjiSoundReading(U'収').empty()) GTEST_SKIP() << "built without KANJIDIC2";
  const TextReading cases[] = {
      {u"果実を収取する。", u"カジツヲシュウシュスル。"},
      {u"8 進数で表す。", u"シンスウデアラワス。"},
      {u"帆装を変更した。", u"ハンソウヲヘンコウシタ。"},
      {u"2 段組の脚注。", u"ダングミノキャクチュウ。"},
      {u"藤井聡太さんが勝った。", u"フジイソウタサンガカッタ。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// Words that the classical language reads otherwise take that reading where a sentence is in it
// (a classical form, an honorific, a verb in historical kana); modern sentences keep theirs.
TEST(ImeReadingAdjustmentsTest, ReadsWordsOfTheClassicalLanguageInItsSentences) {
  const TextReading cases[] = {
      {u"この児、心寄せに聞きけり。", u"コノチゴ、ココロヨセニキキケリ。"},
      {u"その児は元気だ。", u"ソノコハゲンキダ。"},
      {u"去年の秋、破屋に住みけり。", u"コゾノアキ、ハオクニスミケリ。"},
      {u"去年の秋に引っ越した。", u"キョネンノアキニヒッコシタ。"},
      {u"これは諸国一見の僧にて候。", u"コレハショコクイッケンノソウニテソウロウ。"},
      {u"見渡せば花も紅葉もなかりけり", u"ミワタセバハナモモミジモナカリケリ"},
      {u"紅葉が見頃だ。", u"コウヨウガミゴロダ。"},
      {u"夏草や兵どもが夢の跡", u"ナツクサヤツワモノドモガユメノアト"},
      {u"木曾路はすべて山の中である。", u"キソジハスベテヤマノナカデアル。"},
      {u"かの人を待つ。", u"カノヒトヲマツ。"},
      {u"日本人の友人。", u"ニホンジンノユウジン。"},
      {u"すぐれて時めき給ふありけり。", u"スグレテトキメキタマフアリケリ。"},
      {u"それの年の十二月の戌の時に門出す。", u"ソレノトシノシワスノイヌノトキニカドデス。"},
      {u"十二月の予定を決めた。", u"ジュウニガツノヨテイヲキメタ。"},
      {u"東の方に住むべき国求めにとて行きけり。", u"アズマノカタニスムベキクニモトメニトテユキケリ。"},
      {u"東の方に住む。", u"ヒガシノホウニスム。"},
      {u"花は散りぬ。夜の風に。", u"ハナハチリヌ。ヨノカゼニ。"},
      {u"知らぬ顔で夜を過ごす。", u"シラヌカオデヨルヲスゴス。"},
      {u"千早振る神代も聞かず", u"チハヤブルカミヨモキカズ"},
      {u"五月蠅い蝿だ。", u"ウルサイハエダ。"},
      {u"蟇口を開けた。", u"ガマグチヲアケタ。"},
      // The つ of counting and a line cut inside a sentence are no classical forms.
      {u"1 つの夜", u"ツノヨル"},
      {u"必ずして下さい。夜に。", u"カナラズシテクダサイ。ヨルニ。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// In medical prose a compound that IPAdic cuts into words of one kanji read natively or as names
// is read by the kanji's sounds, and the sides of the body too; the sides and the words of time
// keep their readings, and so does prose of other kinds.
TEST(ImeReadingAdjustmentsTest, ReadsTheCompoundsOfMedicalProseByTheirSounds) {
  if (kanjiSoundReading(U'粘').empty()) GTEST_SKIP() << "built without KANJIDIC2";
  const TextReading cases[] = {
      {u"粘血便を認めた。", u"ネンケツベンヲミトメタ。"},
      {u"起座呼吸を呈し、心不全と診断した。", u"キザコキュウヲテイシ、シンフゼントシンダンシタ。"},
      {u"自覚症状に比して他覚所見に乏しい。", u"ジカクショウジョウニヒシテタカクショケンニトボシイ。"},
      {u"両側の下肢に浮腫を認める。", u"リョウソクノカシニフシュヲミトメル。"},
      {u"右下腹部に圧痛がある。", u"ミギカフクブニアッツウガアル。"},
      {u"二日前から咽頭痛と鼻汁がある。", u"フツカマエカライントウツウトビジュウガアル。"},
      {u"腓腹筋とヒラメ筋は踵骨腱となる。", u"ヒフクキントヒラメキンハショウコツケントナル。"},
      {u"労作時の息切れと胸水を認めた。", u"ロウサジノイキギレトキョウスイヲミトメタ。"},
      {u"第一胸神経の前枝を認める。", u"ダイイチキョウシンケイノゼンシヲミトメル。"},
      // The muscle, bone and tendon that end a name of anatomy keep their sound whole; other kanji
      // join theirs (膝窩, 裂孔).
      {u"胸鎖乳突筋の前縁に沿って切開する。", u"キョウサニュウトツキンノゼンエンニソッテセッカイスル。"},
      {u"膝窩に腫瘤を触知する。", u"シッカニシュリュウヲショクチスル。"},
      {u"食道裂孔ヘルニアを認める。", u"ショクドウレッコウヘルニアヲミトメル。"},
      // Not medical prose: the sides stay.
      {u"道の両側に桜が咲く。", u"ミチノリョウガワニサクラガサク。"},
      {u"左側を歩く。", u"ヒダリガワヲアルク。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// A given name that IPAdic cuts into two names of one kanji is read as one, after a family name;
// the names it knows keep its readings.
TEST(ImeReadingAdjustmentsTest, ReadsAGivenNameCutInTwoAsOne) {
  if (kanjiSoundReading(U'聡').empty()) GTEST_SKIP() << "built without KANJIDIC2";
  const TextReading cases[] = {
      {u"藤井聡太さんが勝った。", u"フジイソウタサンガカッタ。"},
      {u"内村航平氏が語った。", u"ウチムラコウヘイシガカタッタ。"},
      {u"小泉進次郎さん", u"コイズミシンジロウサン"},
      {u"泉健太さん", u"イズミケンタサン"},
      {u"河野太郎さん", u"コウノタロウサン"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// With SKK's dictionary of personal names installed, a given name that IPAdic cuts at a kana
// (北島 + 康 + 介さ + ん) is read as one after the family name; IPAdic's own names and words stay.
TEST(ImeReadingAdjustmentsTest, ReadsAGivenNameOfTheNameDictionary) {
  if (CompoundDictionary::sharedGivenNames().size() == 0) GTEST_SKIP() << "no SKK dictionary of personal names";
  const TextReading cases[] = {
      {u"北島康介さんが泳いだ。", u"キタジマコウスケサンガオヨイダ。"},
      {u"大谷翔平選手", u"オオヤショウヘイセンシュ"},
      {u"野田佳彦代表", u"ノダヨシヒコダイヒョウ"},
      {u"鈴木社長が来た。", u"スズキシャチョウガキタ。"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// IPAdic splits 草叢 into 草 クサ and 叢 クサムラ; the second reading already holds the first.
TEST(ImeReadingAdjustmentsTest, ReadsAWordSplitWithBothReadingsGluedOnce) {
  const TextReading cases[] = {
      {u"草叢に", u"クサムラニ"},
      // Readings of two lone kanji that merely begin alike are two words.
      {u"心身", u"シンシン"},
      {u"事実", u"ジジツ"},
      {u"石礫", u"イシツブテ"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// A text long enough to go to MeCab a window at a time: every word that the adjustments join,
// split or read anew is read as in a short text, however far into the analysis it stands.
TEST(ImeReadingAdjustmentsTest, AdjustsEveryWordOfALongTextAsOfAShortOne) {
  const TextReading piece = {u"草叢に六十分の授業、三百円。",
                             u"クサムラニロクジュップンノジュギョウ、サンビャクエン。"};
  std::u16string text, reading;
  for (int i = 0; i < 500; ++i) {
    text += piece.text;
    reading += piece.reading;
  }
  const TextReading cases[] = {piece, {text, reading}};
  expectReadings(MecabAnalyzer::shared(), cases);
}

// 人 after a noun of an act is the one who does or undergoes it (にん); after other nouns, a
// people or a kind (じん). IPAdic reads it ジン after both.
TEST(ImeReadingAdjustmentsTest, ReadsThePersonOfAnActAsNin) {
  const TextReading cases[] = {
      {u"相続人は", u"ソウゾクニンハ"}, {u"保証人", u"ホショウニン"},   {u"管理人に", u"カンリニンニ"},
      {u"申請人", u"シンセイニン"},     {u"被告人は", u"ヒコクニンハ"}, {u"受取人", u"ウケトリニン"},
      {u"被相続人", u"ヒソウゾクニン"}, {u"外国人", u"ガイコクジン"},   {u"知識人", u"チシキジン"},
      {u"現代人", u"ゲンダイジン"},     {u"日本人", u"ニホンジン"},     {u"通行人", u"ツウコウニン"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// A noun that takes rendaku after a verb's stem takes it where IPAdic has the compound as two
// words; a stem with its own object before it ends a clause, and nouns that resist rendaku stay.
TEST(ImeReadingAdjustmentsTest, VoicesANounAfterAVerbStemInACompound) {
  const TextReading cases[] = {
      {u"飲み薬をもらった", u"ノミグスリヲモラッタ"},
      {u"取り皿を配る", u"トリザラヲクバル"},
      {u"本を読み話を聞く", u"ホンヲヨミハナシヲキク"},
      {u"焼き鳥を食べる", u"ヤキトリヲタベル"},
      {u"聞き手に回る", u"キキテニマワル"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

// UniDic keeps the reading of a word as written in another field than IPAdic, after fields in
// quotes that hold commas; measured against IPAdic where Debian's unidic-mecab is installed.
TEST(ImeReadingAdjustmentsTest, ReadsUniDicFromItsOwnFields) {
  const std::string unidic = "/var/lib/mecab/dic/unidic";
  if (!std::filesystem::exists(unidic + "/sys.dic")) GTEST_SKIP() << "unidic-mecab is not installed";
  MecabAnalyzer analyzer(unidic);
  EXPECT_EQ(utf16ToUtf8(readingOf(analyzer.parse(u"飲み薬と三本の傘"))), "ノミグスリトサンボンノカサ");
}

// Numerals in a row too long for any unit to read (beyond 兆) are no number: they keep the
// analysis' readings rather than wrap around to a number that has none.
TEST(ImeReadingAdjustmentsTest, LeavesNumeralsTooLongForANumberAsTheyAreRead) {
  const struct {
    std::vector<Morpheme> analysis;
    std::u16string_view reading;
  } cases[] = {
      {{{u"一二三四五六七八九", u"イチニサンヨンゴロクナナハチキュウ"}, {u"円", u"エン"}},
       u"イチオクニセンサンビャクヨンジュウゴマンロクセンナナヒャクハチジュウキュウエン"},
      {{{u"一二三四五六七八九〇一二三四五六七八九〇", u"イチニ"}, {u"円", u"エン"}}, u"イチニエン"},
      {{{u"九千九百九十九兆", u"キュウセンキュウヒャクキュウジュウキュウチョウ"}, {u"円", u"エン"}},
       u"キュウセンキュウヒャクキュウジュウキュウチョウエン"},
      {{{u"九九九九九九九九九九九九九九九千", u"キュウ"}, {u"人", u"ニン"}}, u"キュウニン"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16ToUtf8(readingOf(adjustReadings(c.analysis))), utf16ToUtf8(c.reading));
  }
  // Through the analyzer, as the contextual source reads a line of them.
  std::u16string numerals;
  for (int i = 0; i < 100; ++i) numerals += u"一二三四五六七八九〇";
  EXPECT_FALSE(readingOf(MecabAnalyzer::shared().parse(numerals)).empty());
}

TEST(ImeReadingAdjustmentsTest, LeavesWordsThatOnlyStartWithANumeralAlone) {
  const std::vector<Morpheme> analysis = {
      {u"一緒", u"イッショ"}, {u"一番", u"イチバン"}, {u"八百屋", u"ヤオヤ"}};
  EXPECT_EQ(readingOf(adjustReadings(analysis)), u"イッショイチバンヤオヤ");
  // A name that is written with a numeral and a counter (千歳, the city) keeps its reading.
  const std::vector<Morpheme> name = {{u"千歳", u"チトセ", false, WordClass::ProperNoun}, {u"市", u"シ"}};
  EXPECT_EQ(readingOf(adjustReadings(name)), u"チトセシ");
  const std::vector<Morpheme> years = {{u"千歳", u"センサイ"}};
  EXPECT_EQ(readingOf(adjustReadings(years)), u"センサイ");
}

// The order of one lookup's candidates: what the per-run source takes is the first.
TEST(ImeReadingAdjustmentsTest, RanksReadingsThatFitTheOkuriganaAndReadALoneRunAsOneWord) {
  struct Analysis {
    std::u16string_view reading;
    std::size_t words;
  };
  const struct {
    std::u16string_view text;
    std::vector<Analysis> analyses;  // in MeCab's order
    std::vector<std::u16string> ranked;
  } cases[] = {
      // MeCab's order holds where nothing tells the readings apart.
      {u"通って", {{u"トオッテ", 2}, {u"カヨッテ", 2}, {u"トオッテ", 3}}, {u"トオッテ", u"カヨッテ"}},
      // A reading that does not end in the okurigana as written goes last.
      {u"言ふ", {{u"イウ", 1}, {u"ゲンフ", 2}}, {u"ゲンフ", u"イウ"}},
      // A lone run: the whole text as one word first, wherever MeCab ranks that reading.
      {u"右上", {{u"ミギジョウ", 2}, {u"ミギウエ", 2}, {u"ミギウエ", 1}}, {u"ミギウエ", u"ミギジョウ"}},
      // With okurigana the word count does not matter.
      {u"右上の", {{u"ミギジョウノ", 3}, {u"ミギウエノ", 2}}, {u"ミギジョウノ", u"ミギウエノ"}},
      // Text without kana at the end: nothing to fit.
      {u"日本", {{u"ニホン", 1}, {u"ニッポン", 1}}, {u"ニホン", u"ニッポン"}},
  };
  ReadingRanker ranker;
  for (const auto& c : cases) {
    ranker.start(c.text);
    std::size_t distinct = 0;
    for (const auto& analysis : c.analyses) distinct = ranker.add(analysis.reading, analysis.words);
    EXPECT_EQ(distinct, c.ranked.size()) << utf16ToUtf8(c.text);
    EXPECT_EQ(ranker.ranked(), c.ranked) << utf16ToUtf8(c.text);
  }
}

// The reading that running text prefers comes first when an analysis gives it, after the
// okurigana check; it never adds a candidate of its own.
TEST(ImeReadingAdjustmentsTest, PutsThePreferredReadingFirstOnlyWhenAnAnalysisGivesIt) {
  const struct {
    std::u16string_view text, preferred;
    std::vector<std::u16string_view> analyses;  // one word each, in MeCab's order
    std::vector<std::u16string> ranked;
  } cases[] = {
      {u"年", u"ネン", {u"トシ", u"ネン"}, {u"ネン", u"トシ"}},
      {u"年", u"ネン", {u"トシ", u"ドシ"}, {u"トシ", u"ドシ"}},
      {u"年", u"", {u"トシ", u"ネン"}, {u"トシ", u"ネン"}},
      // A preferred reading that does not fit the okurigana stays behind those that do.
      {u"言ふ", u"イウ", {u"イウ", u"ゲンフ", u"イフ"}, {u"ゲンフ", u"イフ", u"イウ"}},
  };
  ReadingRanker ranker;
  for (const auto& c : cases) {
    ranker.start(c.text, c.preferred);
    for (const auto reading : c.analyses) ranker.add(reading, 1);
    EXPECT_EQ(ranker.ranked(), c.ranked) << utf16ToUtf8(c.text) << " " << utf16ToUtf8(c.preferred);
  }
}

// The learned table holds lone kanji only: a run with okurigana keeps MeCab's reading.
TEST(ImeReadingAdjustmentsTest, LearnedReadingsAreForLoneKanji) {
  EXPECT_EQ(learnedReadingFor(u"年"), u"ネン");
  EXPECT_EQ(learnedReadingFor(u"月"), u"ガツ");
  for (std::u16string_view text : {u"年に", u"上の", u"二年", u"", u"あ"}) {
    EXPECT_TRUE(learnedReadingFor(text).empty()) << utf16ToUtf8(text);
  }
}

}  // namespace
}  // namespace orvanta::platform
