// basImm32 and KanjiToKana over a scripted input method: the two-call protocol, the header view,
// the splitting of the candidates and every path without a result.
#include "reading/basImm32.h"

#include <gtest/gtest.h>

#include "platform/locale/cp932.h"
#include "reading/kanji_to_kana.h"
#include "tests/reading/scripted_input_method.h"

namespace orvanta::reading {
namespace {

using platform::toCp932;
using testing::CandidateListBytes;
using testing::ScriptedInputMethod;
using Entries = std::vector<std::u16string>;

// The window handle given to every basImm32 here; the handles test checks that it is the only
// window the default IME window is asked for.
constexpr platform::WindowHandle kMainWindow = 0x1F0;

// The three answers for one text, one from each entry point, so that each case can check them side
// by side.
struct Lookup {
  std::u16string reading;
  std::u16string kana;
  ReadingCandidateList list;
};

// Runs the three operations on fresh copies of the script.
Lookup lookUp(const ScriptedInputMethod& script, std::u16string_view text) {
  Lookup result;
  // Each lookup runs on its own copy of the script, so the calls one of them records and the
  // answers it uses up cannot affect the other two; KanjiToKana works through imeB.
  ScriptedInputMethod a = script, b = script, c = script;
  basImm32 imeA(a, kMainWindow), imeB(b, kMainWindow), imeC(c, kMainWindow);
  result.reading = imeA.IME_getReading(text);
  KanjiToKana kanjiToKana(imeB);
  result.kana = kanjiToKana.reading(text);
  result.list = imeC.IME_getReadingList(text);
  return result;
}

// A script whose candidate-list answer is `bytes`; every other answer keeps the script's default.
ScriptedInputMethod serving(const std::string& bytes) {
  ScriptedInputMethod script;
  script.list = bytes;
  return script;
}

TEST(ReadingBasImm32Test, NoResultWithoutAConversionList) {
  // Each script starts from the one before and changes one field, so each case gets one step
  // further than the last. The steps are: no IME window; then a window but no context; then a
  // context whose size query answers 0; then a size of 0xFFFFFFF0, which is -16 when read as a
  // signed 32-bit value.
  ScriptedInputMethod noImeWindow = serving(CandidateListBytes({toCp932(u"カン")}).bytes());
  noImeWindow.imeWindow = 0;
  ScriptedInputMethod noContext = noImeWindow;
  noContext.imeWindow = 0x51;
  noContext.context = 0;
  ScriptedInputMethod sizeZero = noContext;
  sizeZero.context = 0x77;
  sizeZero.sizeAnswer = 0;
  ScriptedInputMethod sizeNegative = sizeZero;
  sizeNegative.sizeAnswer = 0xFFFFFFF0u;
  // `asked` says whether the script records any question at all; `releases` is how many contexts
  // it saw released.
  struct Case {
    const char* name;
    ScriptedInputMethod script;
    std::u16string text;
    bool asked;
    std::size_t releases;
  };
  const Case cases[] = {
      {"empty text", serving("x"), u"", false, 0},
      {"spaces only", serving("x"), u"  \u3000 ", false, 0},
      {"no default IME window", noImeWindow, u"漢", true, 0},
      {"no input context", noContext, u"漢", true, 0},
      {"size query 0", sizeZero, u"漢", true, 1},
      {"size query negative", sizeNegative, u"漢", true, 1},
  };
  // After the three results, one more run on a copy shows what was asked. Blank text asks nothing.
  // A missing window or context releases nothing. A failed size query releases the context once
  // and never fetches.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lookup result = lookUp(c.script, c.text);
    EXPECT_EQ(result.reading, u"");
    EXPECT_EQ(result.kana, u"");
    EXPECT_EQ(result.list, std::nullopt);
    ScriptedInputMethod ime = c.script;
    basImm32(ime, kMainWindow).IME_getReadingList(c.text);
    EXPECT_EQ(ime.askedAnything(), c.asked);
    EXPECT_EQ(ime.releases.size(), c.releases);
    EXPECT_LE(ime.conversionCalls.size(), 1u) << "no fetch after a failed size query";
  }
}

TEST(ReadingBasImm32Test, AsksTheInputMethodWithTheTrimmedTextAndItsOwnHandles) {
  ScriptedInputMethod ime = serving(CandidateListBytes({toCp932(u"カン ジ")}).bytes());
  // Leading and trailing ASCII and ideographic spaces, inner spaces, and 𠀋, which is a surrogate
  // pair in UTF-16.
  const std::u16string text = u" \u3000漢 字\u3000𠀋 ";
  const std::u16string before = text;
  basImm32 lookup(ime, kMainWindow);
  EXPECT_EQ(lookup.IME_getReading(text), u"カン ジ");
  // Trimming works on a copy: the caller's string is unchanged.
  EXPECT_EQ(text, before);

  EXPECT_EQ(ime.layoutThreads, std::vector<std::uint32_t>{ime.threadId});
  EXPECT_EQ(ime.imeWindowAsked, std::vector<platform::WindowHandle>{kMainWindow});
  EXPECT_EQ(ime.contextAsked, std::vector<platform::WindowHandle>{ime.imeWindow});
  // Two conversion calls make up the protocol. The first, with length 0, asks for the size; the
  // second fetches into a buffer of exactly the size that came back.
  ASSERT_EQ(ime.conversionCalls.size(), 2u);
  const std::uint32_t size = static_cast<std::uint32_t>(ime.list.size());
  const std::uint32_t lengths[] = {0, size};
  for (int i = 0; i < 2; ++i) {
    const auto& call = ime.conversionCalls[i];
    EXPECT_EQ(call.layout, ime.layout);
    EXPECT_EQ(call.context, ime.context);
    // Inner spaces stay; the character that code page 932 lacks (a surrogate pair) becomes "??".
    EXPECT_EQ(call.source, toCp932(u"漢 字\u3000") + "??");
    EXPECT_EQ(call.length, lengths[i]);
    EXPECT_EQ(call.flag, platform::GCL_REVERSECONVERSION);
  }
  // Exactly one release, of the same window and context that were obtained.
  EXPECT_EQ(ime.releases, (std::vector<std::pair<platform::WindowHandle, platform::InputContextHandle>>{
                              {ime.imeWindow, ime.context}}));
}

TEST(ReadingBasImm32Test, CandidatesAreTakenInBufferOrder) {
  const std::vector<std::string> three = {toCp932(u"カンジ"), toCp932(u"かんじ"), toCp932(u"ｶﾝｼﾞ")};
  CandidateListBytes reversed(three);
  // `reversed` swaps offsets 0 and 2, so dwOffset[0] points at the last candidate.
  // `reversedKeepingFirst` swaps only 1 and 2.
  const std::uint32_t first = reversed.offset(0), last = reversed.offset(2);
  reversed.offset(0, last).offset(2, first);  // the offset array names them in another order
  CandidateListBytes reversedKeepingFirst(three);
  reversedKeepingFirst.offset(1, reversedKeepingFirst.offset(2)).offset(2, reversedKeepingFirst.offset(1));

  struct Case {
    const char* name;
    std::string bytes;
    std::u16string reading;
    Entries list;
  };
  // The reading is the first candidate as the IME gave it. The list holds every candidate turned
  // to hiragana, duplicates included, so ｶﾝｼﾞ and カンジ both become かんじ and three entries stay
  // three. The selection index plays no part. With dwCount 3 over "ア\0\0イ", the doubled NUL yields
  // an empty middle entry. "A1" comes back full-width.
  const Case cases[] = {
      {"three candidates", CandidateListBytes(three).bytes(), u"カンジ", {u"かんじ", u"かんじ", u"かんじ"}},
      {"selection elsewhere",
       CandidateListBytes(three).selection(2).bytes(),
       u"カンジ",
       {u"かんじ", u"かんじ", u"かんじ"}},
      {"later offsets out of order",
       reversedKeepingFirst.bytes(),
       u"カンジ",
       {u"かんじ", u"かんじ", u"かんじ"}},
      {"half-width with voiced marks",
       CandidateListBytes({"\xB6\xDE\xAF\xBA\xB3", toCp932(u"がっこう")}).bytes(),
       u"ｶﾞｯｺｳ",
       {u"がっこう", u"がっこう"}},
      {"doubled NULs",
       CandidateListBytes({toCp932(u"ア") + std::string(2, '\0') + toCp932(u"イ")}).count(3).bytes(),
       u"ア",
       {u"あ", u"", u"い"}},
      {"distinct entries stay apart",
       CandidateListBytes({toCp932(u"イ"), toCp932(u"ロ"), "A1"}).bytes(),
       u"イ",
       {u"い", u"ろ", u"Ａ１"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lookup result = lookUp(serving(c.bytes), u"漢字");
    EXPECT_EQ(result.reading, c.reading);
    // KanjiToKana's answer is the first entry of the list.
    EXPECT_EQ(result.kana, c.list.front());
    EXPECT_EQ(result.list, c.list);
  }
  // dwOffset[0] is where the candidates start, whatever the array says after it.
  const Lookup fromOffset = lookUp(serving(reversed.bytes()), u"漢字");
  EXPECT_EQ(fromOffset.reading, u"ｶﾝｼﾞ");
  EXPECT_EQ(fromOffset.list, (Entries{u"かんじ"}));
}

TEST(ReadingBasImm32Test, EmptyListsAreListsAndReadNothingOutsideTheBuffer) {
  // Two candidates, カ and キ, serve as the base for the fetch-size cases.
  const std::string two = CandidateListBytes({toCp932(u"カ"), toCp932(u"キ")}).bytes();
  ScriptedInputMethod fetchZero = serving(two);
  // The fetch reports 0 bytes even though the buffer holds a list.
  fetchZero.fetchAnswer = 0;
  ScriptedInputMethod countZero = serving(CandidateListBytes({toCp932(u"カ")}).count(0).bytes());
  ScriptedInputMethod offsetBeyondCount =
      serving(CandidateListBytes({toCp932(u"カ")}).offset(0, 200).bytes());
  ScriptedInputMethod countBeyondBuffer = serving(two);
  // The fetch claims more bytes than the buffer holds; reading must stop at the buffer's real end.
  countBeyondBuffer.fetchAnswer = 5000;
  ScriptedInputMethod moreCountedThanHeld =
      serving(CandidateListBytes({toCp932(u"カ"), toCp932(u"キ")}).count(9).bytes());
  ScriptedInputMethod cutInsideACandidate = serving(two);
  // Two bytes fewer cuts キ's trail byte and its NUL, so a lone lead byte remains; it decodes to
  // "・".
  cutInsideACandidate.fetchAnswer =
      static_cast<std::uint32_t>(two.size() - 2);  // "キ" keeps only its lead byte
  ScriptedInputMethod emptyList = serving(CandidateListBytes({}).bytes());

  struct Case {
    const char* name;
    ScriptedInputMethod script;
    std::u16string reading;
    Entries list;
  };
  // The first four give a list that is present but empty, not nullopt, with no reading. The last
  // three still find every candidate that lies inside the real bytes.
  const Case cases[] = {
      {"fetch 0", fetchZero, u"", {}},
      {"dwCount 0", countZero, u"", {}},
      {"no candidates", emptyList, u"", {}},
      {"dwOffset[0] beyond the byte count", offsetBeyondCount, u"", {}},
      {"byte count beyond the buffer", countBeyondBuffer, u"カ", {u"か", u"き"}},
      {"fewer candidates than dwCount", moreCountedThanHeld, u"カ", {u"か", u"き"}},
      {"byte count inside a candidate", cutInsideACandidate, u"カ", {u"か", u"・"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lookup result = lookUp(c.script, u"漢字");
    EXPECT_EQ(result.reading, c.reading);
    // KanjiToKana gives the reading normalized, and empty when there is no reading.
    EXPECT_EQ(result.kana, normalizeReading(c.reading));
    EXPECT_EQ(result.list, c.list);
  }
}

TEST(ReadingBasImm32Test, ShortListsCopyOnlyTheirOwnBytesIntoTheHeaderView) {
  // Header, one offset and "ｱ" with its NUL: 30 bytes, so dwOffset[1] lies partly outside.
  ScriptedInputMethod ime = serving(CandidateListBytes({"\xB1"}).bytes());
  // 30 bytes is shorter than a header that includes a second offset slot.
  ASSERT_EQ(ime.list.size(), 30u);
  basImm32 lookup(ime, kMainWindow);
  EXPECT_EQ(lookup.IME_getReadingList(u"亜"), (Entries{u"あ"}));
  // Exactly one copy into the header view, of the 30 bytes served, not of the full header size.
  EXPECT_EQ(ime.moveLengths, std::vector<std::size_t>{30});
}

TEST(ReadingBasImm32Test, ListsLongerThanTheSixteenBitRangeAreReadWhole) {
  // 40000 bytes push the second candidate's offset past 65535.
  const std::string longCandidate(40000, '\xB1');  // ｱ × 40000
  ScriptedInputMethod ime = serving(CandidateListBytes({longCandidate, toCp932(u"イ")}).bytes());
  basImm32 lookup(ime, kMainWindow);
  const auto list = lookup.IME_getReadingList(u"亜");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], std::u16string(40000, u'あ'));
  EXPECT_EQ((*list)[1], u"い");
}

TEST(ReadingBasImm32Test, ContextIsReleasedWhenTheInputMethodFails) {
  ScriptedInputMethod ime = serving(CandidateListBytes({toCp932(u"カ")}).bytes());
  // The fetch throws partway through the protocol.
  ime.fetchThrows = true;
  basImm32 lookup(ime, kMainWindow);
  EXPECT_THROW(lookup.IME_getReading(u"漢"), std::runtime_error);
  // The exception escapes, yet the context is still released exactly once.
  EXPECT_EQ(ime.releases.size(), 1u);
}

TEST(ReadingBasImm32Test, EveryLookupAsksAgain) {
  ScriptedInputMethod ime = serving(CandidateListBytes({toCp932(u"カ")}).bytes());
  basImm32 lookup(ime, kMainWindow);
  KanjiToKana kanjiToKana(lookup);
  EXPECT_EQ(kanjiToKana.reading(u"日"), u"か");
  EXPECT_EQ(kanjiToKana.reading(u"日"), u"か");
  // Nothing is cached: two readings make two size queries and two fetches, and release two
  // contexts.
  EXPECT_EQ(ime.conversionCalls.size(), 4u);
  EXPECT_EQ(ime.releases.size(), 2u);
}

}  // namespace
}  // namespace orvanta::reading
