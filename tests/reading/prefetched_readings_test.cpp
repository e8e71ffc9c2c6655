#include "reading/prefetched_readings.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scan_progress.h"
#include "engine/scanner.h"
#include "platform/locale/utf.h"

namespace orvanta::reading {
namespace {

// Reads each text as a function of its units alone, and notes what it was asked.
class FakeSource final : public engine::ReadingSource {
 public:
  std::u16string reading(std::u16string_view text) override {
    {
      std::lock_guard lock(mutex_);
      asked_.emplace_back(text);
    }
    if (text == failOn_) throw std::runtime_error("lookup failed");
    std::u16string reading;
    for (const char16_t unit : text) reading.push_back(static_cast<char16_t>(u'ぁ' + unit % 80));
    return reading;
  }
  std::vector<std::u16string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::u16string failOn_;

 private:
  mutable std::mutex mutex_;
  std::vector<std::u16string> asked_;
};

// Some 300,000 units over many lines and a line of 100,000 without a break, with distinct runs (a
// counter written in kanji), repeated ones, okurigana, 々 and 〆 (runs of their own with the
// extended classes), and a pair of surrogates.
std::u16string longText() {
  const std::u16string_view digits = u"〇一二三四五六七八九";
  std::u16string text;
  for (int i = 0; i < 12000; ++i) {
    std::u16string number;
    for (int n = i; n > 0; n /= 10) number.insert(number.begin(), digits[n % 10]);
    text += u"第" + number + u"条の人々は食べ物を買い、〆切に𠮷野家へ行く。";
    if (i % 3 == 0) text += u"\n";
  }
  for (int i = 0; i < 25000; ++i) text += u"避難所と";
  text += u"\n最後の行";
  return text;
}

std::u16string scanned(std::u16string_view text, engine::ReadingSource& source, bool extendedKanji) {
  std::u16string out;
  engine::NoProgress progress;
  engine::ScanOptions options;
  options.extendedKanji = extendedKanji;
  engine::scanText(text, source, progress, out, options);
  return out;
}

TEST(ReadingPrefetchedReadingsTest, GivesTheScanTheReadingsItsSourcesGiveEachRunAskedOnce) {
  const std::u16string text = longText();
  for (const bool extendedKanji : {false, true}) {
    FakeSource alone;
    const std::u16string expected = scanned(text, alone, extendedKanji);
    const std::vector<std::u16string> askedAlone = alone.asked();
    const std::set<std::u16string> distinct(askedAlone.begin(), askedAlone.end());

    FakeSource first, second, third;
    PrefetchedReadings prefetched(text, extendedKanji, {&first, &second, &third});
    EXPECT_EQ(scanned(text, prefetched, extendedKanji), expected) << extendedKanji;
    // Each distinct run is looked up once, by one of the sources.
    std::vector<std::u16string> asked = first.asked();
    for (const FakeSource* helper : {&second, &third}) {
      const std::vector<std::u16string> askedHere = helper->asked();
      asked.insert(asked.end(), askedHere.begin(), askedHere.end());
    }
    EXPECT_EQ(asked.size(), distinct.size());
    EXPECT_EQ(std::set<std::u16string>(asked.begin(), asked.end()), distinct);
  }
}

TEST(ReadingPrefetchedReadingsTest, ATextNotOfTheScanIsAskedOfTheFirstSource) {
  const std::u16string text = longText();
  FakeSource first, second;
  PrefetchedReadings prefetched(text, false, {&first, &second});
  EXPECT_EQ(prefetched.reading(u"第一条の"), FakeSource().reading(u"第一条の"));
  EXPECT_EQ(prefetched.reading(u"漢字ではない"), FakeSource().reading(u"漢字ではない"));
  EXPECT_EQ(first.asked().back(), u"漢字ではない");
}

TEST(ReadingPrefetchedReadingsTest, AFailedLookupOnAnyThreadReachesTheScan) {
  const std::u16string text = longText();
  FakeSource first, second;
  first.failOn_ = second.failOn_ = u"第五一一条の";
  PrefetchedReadings prefetched(text, false, {&first, &second});
  EXPECT_THROW(scanned(text, prefetched, false), std::runtime_error);
}

}  // namespace
}  // namespace orvanta::reading
