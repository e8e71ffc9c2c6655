// The reverse-conversion engine: answers ImmGetConversionListA with the readings that MeCab finds.
#include "platform/ime/mecab_input_method.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ime/compound_dictionary.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/reading_adjustments.h"
#include "platform/locale/cp932.h"
#include "platform/locale/kana.h"

namespace orvanta::platform {

namespace {

// Analyses looked at for the candidates. The second analysis almost never reads differently from
// the first (IPAdic lists many words twice, once per part of speech); each further one costs about
// half a microsecond per lookup plus the reading adjustments, and the later ones mostly split the
// run into single kanji with readings no typesetter would pick. Five keep the automatic run well
// within 1.5 times one parse of its text.
constexpr int kAnalyses = 5;

// IME_CAND_READ: the candidates are readings.
constexpr std::uint32_t kStyleRead = 1;

// Fixed handle values of the one input method this engine stands for. A Japanese keyboard
// layout with an IME: high word the IME's device, low word the Japanese language id.
constexpr KeyboardLayoutHandle kKeyboardLayout = 0xE0010411;
constexpr WindowHandle kImeWindowTag = 0x494D45;   // "IME"
constexpr InputContextHandle kContext = 0x494D43;  // "IMC"

// The reading of one analysis: its morphemes' readings in a row, in kana only. A word without a
// reading reads as itself where it is kana; sound-less marks (punctuation, spaces, a line end
// that a selection across paragraphs holds) drop out of the reading, and anything else (a letter,
// a digit, a kanji without a reading, 〆 as a symbol) leaves the analysis without a reading: ruby
// that shows it again, or skips its sound, is no reading of it.
bool readingOf(const std::vector<Morpheme>& analysis, std::u16string& reading) {
  reading.clear();
  for (const Morpheme& morpheme : analysis) {
    for (const char16_t unit : morpheme.reading.empty() ? morpheme.surface : morpheme.reading) {
      if (isReadingKana(unit)) {
        reading.push_back(unit);
      } else if (!isSilentMark(unit)) {
        return false;
      }
    }
  }
  return !reading.empty();
}

void putUint32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class MecabInputMethod final : public InputMethodApi {
 public:
  MecabInputMethod(MecabAnalyzer& analyzer, bool learnedPreferences, CandidateList list)
      : analyzer_(analyzer),
        learnedPreferences_(learnedPreferences),
        firstOnly_(list == CandidateList::FirstOnly) {}
  // An engine with an analyzer of its own, for a thread of its own.
  MecabInputMethod(std::unique_ptr<MecabAnalyzer> own, bool learnedPreferences, CandidateList list)
      : own_(std::move(own)),
        analyzer_(*own_),
        learnedPreferences_(learnedPreferences),
        firstOnly_(list == CandidateList::FirstOnly) {}

  std::uint32_t currentThreadId() override {
    const auto id = static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    return id == 0 ? 1 : id;
  }

  KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t) override { return kKeyboardLayout; }

  // Every window of the program shares the one input method.
  WindowHandle ImmGetDefaultIMEWnd(WindowHandle window) override { return window == 0 ? 0 : kImeWindowTag; }

  InputContextHandle ImmGetContext(WindowHandle imeWindow) override { return imeWindow == 0 ? 0 : kContext; }

  bool ImmReleaseContext(WindowHandle imeWindow, InputContextHandle context) override {
    return imeWindow != 0 && context == kContext;
  }

  void RtlMoveMemory(void* destination, const void* source, std::size_t length) override {
    if (length != 0) std::memmove(destination, source, length);
  }

  std::uint32_t ImmGetConversionListA(KeyboardLayoutHandle, InputContextHandle context, const char* source,
                                      std::uint8_t* destination, std::uint32_t length,
                                      std::uint32_t flag) override {
    if (flag != GCL_REVERSECONVERSION || context != kContext || source == nullptr) return 0;
    // A size query and its fetch come in pairs for the same text: the fetch takes the list that
    // the query built, and nothing outlives the pair.
    const std::string_view text(source);
    if (!memoValid_ || text != memoSource_) {
      buildList(text);
      memoSource_.assign(text);
      memoValid_ = true;
    }
    const auto size = static_cast<std::uint32_t>(list_.size());
    if (length == 0) return size;
    memoValid_ = false;
    if (destination == nullptr || length < size) return 0;  // the list does not fit: nothing written
    std::memcpy(destination, list_.data(), size);
    return size;
  }

 private:
  // Builds the CANDIDATELIST of `source` (CP932) in list_; an empty list_ when there is no reading.
  void buildList(std::string_view source) {
    list_.clear();
    const std::u16string text = fromCp932(source);
    // The run's kanji, and the hiragana asked after them in katakana, as readings end.
    std::size_t kanji = text.size();
    while (kanji > 0 && text[kanji - 1] >= u'\u3041' && text[kanji - 1] <= u'\u3096') --kanji;
    const std::u16string_view run = std::u16string_view(text).substr(0, kanji);
    std::u16string okurigana;
    for (std::size_t i = kanji; i < text.size(); ++i)
      okurigana.push_back(static_cast<char16_t>(text[i] + 0x60));
    const std::vector<std::u16string_view> compoundReadings = CompoundDictionary::shared().readingsOf(run);
    // Goes first when one of the analyses gives it: the reading that running text mostly gives
    // a lone kanji, or else a compound's only reading, where MeCab's best analysis cut the run
    // elsewhere (円 + 安が アンガ, with 円安 エンヤス among the others). That only where the run
    // stands alone or before a particle, not before the okurigana of a word whose kanji end the
    // run (再読み, 複数持つ) or that SKK also writes without it (大詰 おおづめ, 月明 of 月明かり).
    std::u16string preferred(learnedPreferences_ ? learnedReadingFor(text) : std::u16string_view());
    if (preferred.empty() && compoundReadings.size() == 1) {
      const bool wordOfItsOwn =
          okurigana.empty() ||
          (std::u16string_view(u"ガヲノハヘモトデヤ").find(okurigana.front()) != std::u16string_view::npos &&
           CompoundDictionary::shared().readingsBeforeOkurigana(run, text[kanji]).empty() &&
           compoundReadings.front().back() != okurigana.front());
      if (wordOfItsOwn) preferred = std::u16string(compoundReadings.front()) + okurigana;
    }
    ranker_.start(text, preferred);
    std::size_t distinct = 0;
    if (MecabAnalyzer::readWindowByWindow(text)) {
      // A text this long has the best analysis alone, read a window at a time: the first word
      // without a reading ends the search, as it would end the reading.
      bool readable = true;
      std::size_t words = 0;
      reading_.clear();
      analyzer_.visitWindows(text, [this, &readable, &words](std::vector<Morpheme>& part) {
        readable = readingOf(part, partReading_);
        reading_ += partReading_;
        words += part.size();
        return readable;
      });
      if (readable && !reading_.empty()) distinct = ranker_.add(reading_, words);
    } else {
      bool best = true;
      analyzer_.visitNBest(
          text, kAnalyses,
          [this, &distinct, &best, &text](const std::vector<Morpheme>& analysis) {
            const bool first = std::exchange(best, false);
            if (!readingOf(analysis, reading_)) return true;
            // A word of the user's won the best analysis: its reading goes first, before what
            // running text and the compounds' dictionary would prefer (山田 さんだ of the user's
            // over やまだ).
            if (first &&
                std::any_of(analysis.begin(), analysis.end(), [](const Morpheme& m) { return m.userWord; })) {
              ranker_.start(text, reading_);
            }
            distinct = ranker_.add(reading_, analysis.size());
            if (firstOnly_ && ranker_.firstIsSettled()) return false;
            return static_cast<int>(distinct) < kMaxCandidates;
          },
          /*bestAloneFirst=*/firstOnly_);
    }
    // A compound's other readings (日本 ニッポン beside ニホン, 上手 カミテ and ウワテ beside
    // ジョウズ) are candidates too, after those of the analyses: the manual window offers them.
    for (const std::u16string_view reading : compoundReadings) {
      if (static_cast<int>(distinct) >= kMaxCandidates) break;
      reading_.assign(reading);
      reading_ += okurigana;
      distinct = ranker_.addOther(reading_);
    }
    if (distinct == 0) return;
    const std::vector<std::u16string>& candidates = ranker_.ranked();

    const auto count = static_cast<std::uint32_t>(firstOnly_ ? 1 : candidates.size());
    list_.assign(kCandidateListHeaderBytes + 4 * count, '\0');
    for (std::uint32_t i = 0; i < count; ++i) {
      putUint32(list_, kCandidateListHeaderBytes + 4 * i, static_cast<std::uint32_t>(list_.size()));
      list_ += toCp932(candidates[i]);
      list_.push_back('\0');
    }
    putUint32(list_, 0, static_cast<std::uint32_t>(list_.size()));  // dwSize
    putUint32(list_, 4, kStyleRead);                                // dwStyle
    putUint32(list_, 8, count);                                     // dwCount
    putUint32(list_, 12, 0);                                        // dwSelection
    putUint32(list_, 16, 0);                                        // dwPageStart
    putUint32(list_, 20, count);                                    // dwPageSize
  }

  std::unique_ptr<MecabAnalyzer> own_;
  MecabAnalyzer& analyzer_;
  bool learnedPreferences_;
  bool firstOnly_;
  std::string list_;
  std::string memoSource_;
  bool memoValid_ = false;
  ReadingRanker ranker_;
  std::u16string reading_;
  std::u16string partReading_;
};

}  // namespace

std::unique_ptr<InputMethodApi> createMecabInputMethod(bool learnedPreferences, CandidateList list) {
  return std::make_unique<MecabInputMethod>(MecabAnalyzer::shared(), learnedPreferences, list);
}

std::unique_ptr<InputMethodApi> createMecabInputMethodForThread(bool learnedPreferences, CandidateList list) {
  return std::make_unique<MecabInputMethod>(MecabAnalyzer::shared().sibling(), learnedPreferences, list);
}

}  // namespace orvanta::platform
