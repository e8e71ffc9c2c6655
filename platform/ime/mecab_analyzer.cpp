// MeCab with the IPAdic dictionary, loaded once per process and shared.
#include "platform/ime/mecab_analyzer.h"

#include <mecab.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/ime/compound_dictionary.h"
#include "platform/ime/historical_kana.h"
#include "platform/ime/input_method_error.h"
#include "platform/ime/reading_adjustments.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

namespace {

// Where a dictionary keeps a word's reading among its feature fields. IPAdic's fields: part of
// speech (4), conjugation type, conjugation form, base form, reading, pronunciation. UniDic's:
// part of speech (4), conjugation type and form, lemma reading, lemma, surface, pronunciation, ...
// and the reading of the form as written (kana, field 20: 薬 as グスリ in 飲み薬). Words that the
// dictionary does not know have fewer fields.
struct FeatureLayout {
  int readingField = 7;
  bool unidic = false;
};

bool isKana(char16_t unit) {
  return (unit >= u'\u3041' && unit <= u'\u3096') || (unit >= u'\u309D' && unit <= u'\u309E') ||
         (unit >= u'\u30A1' && unit <= u'\u30FA') || (unit >= u'\u30FC' && unit <= u'\u30FE');
}

// A word MeCab does not know reads as itself when it is written in kana (in katakana, as the
// dictionary gives readings); otherwise its reading is unknown.
void readingOfUnknown(const std::u16string& surface, std::u16string& reading) {
  reading.clear();
  for (char16_t unit : surface) {
    if (!isKana(unit)) {
      reading.clear();
      return;
    }
    const bool hiragana = (unit >= u'\u3041' && unit <= u'\u3096') || unit == u'\u309D' || unit == u'\u309E';
    reading.push_back(hiragana ? static_cast<char16_t>(unit + 0x60) : unit);
  }
}

// The reading field of a CSV feature string, or an empty view when it has none. A field in double
// quotes may hold commas (UniDic's).
std::string_view readingField(const char* feature, const FeatureLayout& layout) {
  if (feature == nullptr) return {};
  const char* p = feature;
  for (int field = 0; field < layout.readingField; ++field) {
    if (*p == '"') {
      ++p;
      while (*p != '"' && *p != '\0') ++p;
      if (*p == '"') ++p;
    }
    p = std::strchr(p, ',');  // the next comma, found a word at a time
    if (p == nullptr) return {};
    ++p;
  }
  const char* end = std::strchr(p, ',');
  const std::string_view value(p, end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p));
  return value == "*" || value.empty() ? std::string_view{} : value;
}

// Whether the C string `text` starts with `prefix`, read no further than the prefix: the features
// lie in the mapped dictionary, and this runs for every word of every analysis.
bool startsWith(const char* text, std::string_view prefix) {
  for (const char c : prefix) {
    if (*text++ != c) return false;  // also at the string's end
  }
  return true;
}

WordClass wordClassOf(const char* feature, const FeatureLayout& layout) {
  if (feature == nullptr) return WordClass::Other;
  if (startsWith(feature, layout.unidic ? "名詞,普通名詞,サ変" : "名詞,サ変接続,"))
    return WordClass::VerbalNoun;
  if (startsWith(feature, layout.unidic ? "接尾辞,名詞的," : "名詞,接尾,")) return WordClass::NounSuffix;
  if (startsWith(feature, "名詞,固有名詞,")) return WordClass::ProperNoun;
  if (startsWith(feature, "動詞,")) {
    // The conjugation form is the sixth field in both dictionaries (連用形, 連用形-一般).
    const char* at = feature;
    for (int field = 0; field < 5 && at != nullptr; ++field) {
      at = std::strchr(at, ',');
      if (at != nullptr) ++at;
    }
    if (at != nullptr && startsWith(at, "連用形")) return WordClass::VerbStem;
  }
  return WordClass::Other;
}

// UTF-8 that MeCab hands back (slices of the text we gave it, or dictionary fields) into `out`,
// reusing its storage: this runs for every word of every analysis.
void decodeInto(std::string_view utf8, std::u16string& out) {
  // At most one unit per byte: written in place, then cut to what was decoded.
  out.resize(utf8.size());
  char16_t* written = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    char32_t c = *p;
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (extra == 0) {
      ++p;
    } else {
      if (end - p <= extra) {  // cut short: fall back to the strict decoder's answer
        const std::u16string rest =
            utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)))
                .text;
        out.resize(static_cast<std::size_t>(written - out.data()));
        out += rest;
        return;
      }
      c &= extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
      for (int i = 1; i <= extra; ++i) c = c << 6 | (p[i] & 0x3F);
      p += extra + 1;
    }
    if (c >= 0x10000) {
      *written++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *written++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *written++ = static_cast<char16_t>(c);
    }
  }
  out.resize(static_cast<std::size_t>(written - out.data()));
}

// The text for MeCab, in storage reused from call to call. A lone surrogate half becomes U+FFFD.
void utf16ToUtf8Into(std::u16string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// An occurrence of a user word in the text being analysed, in bytes of its UTF-8 form.
struct UserSpan {
  std::size_t begin;
  std::size_t end;
  const UserWord* word;
};

// The user words of one text and where they stand, for the nodes of its lattice.
struct UserSpans {
  const char* sentence = nullptr;
  std::vector<UserSpan> spans;  // by position, not overlapping

  const UserWord* wordAt(const MeCab::Node* node) const {
    if (spans.empty() || sentence == nullptr) return nullptr;
    const auto begin = static_cast<std::size_t>(node->surface - sentence);
    const auto found = std::lower_bound(spans.begin(), spans.end(), begin,
                                        [](const UserSpan& span, std::size_t at) { return span.begin < at; });
    if (found == spans.end() || found->begin != begin || found->end != begin + node->length) return nullptr;
    return found->word;
  }
};

void fillMorpheme(const MeCab::Node* node, const UserSpans& user, const FeatureLayout& layout,
                  Morpheme& morpheme) {
  decodeInto(std::string_view(node->surface, node->length), morpheme.surface);
  if (const UserWord* word = user.wordAt(node)) {
    morpheme.reading = word->reading;
    morpheme.userWord = true;
    morpheme.wordClass = WordClass::Other;
    return;
  }
  morpheme.userWord = false;
  morpheme.wordClass = node->stat == MECAB_UNK_NODE ? WordClass::Other : wordClassOf(node->feature, layout);
  const std::string_view reading =
      node->stat == MECAB_UNK_NODE ? std::string_view{} : readingField(node->feature, layout);
  if (reading.empty()) {
    readingOfUnknown(morpheme.surface, morpheme.reading);
  } else {
    decodeInto(reading, morpheme.reading);
  }
}

// The lattice's current analysis in `analysis`, whose elements (and their strings) are reused.
void fillAnalysis(const MeCab::Lattice* lattice, const UserSpans& user, const FeatureLayout& layout,
                  std::vector<Morpheme>& analysis) {
  std::size_t count = 0;
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    if (count == analysis.size()) analysis.emplace_back();
    fillMorpheme(node, user, layout, analysis[count++]);
  }
  analysis.resize(count);
}

// The words of one lattice, decoded once each: the analyses of an N-best run share most of their
// nodes, and decoding a node's feature is the costly part of handing an analysis over.
class NodeMemo {
 public:
  void clear() {
    for (std::size_t i = 0; i < used_; ++i) slotOfId_[nodes_[i]->id] = kNone;
    used_ = 0;
  }
  const Morpheme& morphemeOf(const MeCab::Node* node, const UserSpans& user, const FeatureLayout& layout) {
    // MeCab numbers the nodes of a lattice from 0: the number finds the word at once.
    if (node->id >= slotOfId_.size()) slotOfId_.resize(node->id + 1, kNone);
    if (const std::uint32_t slot = slotOfId_[node->id]; slot != kNone) return morphemes_[slot];
    if (used_ == nodes_.size()) {
      nodes_.emplace_back();
      morphemes_.emplace_back();
    }
    nodes_[used_] = node;
    slotOfId_[node->id] = static_cast<std::uint32_t>(used_);
    fillMorpheme(node, user, layout, morphemes_[used_]);
    return morphemes_[used_++];
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<const MeCab::Node*> nodes_;
  std::vector<Morpheme> morphemes_;  // storage reused from lattice to lattice
  std::vector<std::uint32_t> slotOfId_;
  std::size_t used_ = 0;
};

void fillAnalysis(const MeCab::Lattice* lattice, NodeMemo& memo, const UserSpans& user,
                  const FeatureLayout& layout, std::vector<Morpheme>& analysis) {
  std::size_t count = 0;
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const Morpheme& morpheme = memo.morphemeOf(node, user, layout);
    if (count == analysis.size()) analysis.emplace_back();
    analysis[count].surface.assign(morpheme.surface);
    analysis[count].reading.assign(morpheme.reading);
    analysis[count].userWord = morpheme.userWord;
    analysis[count].wordClass = morpheme.wordClass;
    ++count;
  }
  analysis.resize(count);
}

bool sameWords(const std::vector<Morpheme>& a, const std::vector<Morpheme>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Morpheme& x, const Morpheme& y) {
    return x.surface == y.surface && x.reading == y.reading && x.userWord == y.userWord &&
           x.wordClass == y.wordClass;
  });
}

// The adjustments, applied around the user's words: their readings are the user's own.
std::vector<Morpheme> adjustAroundUserWords(std::vector<Morpheme> analysis) {
  joinDictionaryCompounds(analysis, CompoundDictionary::shared(), &CompoundDictionary::sharedPlaces());
  if (std::none_of(analysis.begin(), analysis.end(), [](const Morpheme& m) { return m.userWord; })) {
    return adjustReadings(std::move(analysis));
  }
  std::vector<Morpheme> adjusted;
  std::vector<Morpheme> between;
  const auto flush = [&] {
    if (between.empty()) return;
    for (Morpheme& morpheme : adjustReadings(std::move(between))) adjusted.push_back(std::move(morpheme));
    between.clear();
  };
  for (Morpheme& morpheme : analysis) {
    if (morpheme.userWord) {
      flush();
      adjusted.push_back(std::move(morpheme));
    } else {
      between.push_back(std::move(morpheme));
    }
  }
  flush();
  return adjusted;
}

std::vector<Morpheme> morphemesOf(const MeCab::Lattice* lattice, const UserSpans& user,
                                  const FeatureLayout& layout) {
  std::vector<Morpheme> analysis;
  fillAnalysis(lattice, user, layout, analysis);
  return adjustAroundUserWords(std::move(analysis));
}

// The user words of `text` as lattice constraints, longest first where occurrences overlap.
class UserDictionary {
 public:
  void set(std::vector<UserWord> words) {
    words_ = std::move(words);
    byFirstUnit_.clear();
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (!words_[i].surface.empty()) byFirstUnit_[words_[i].surface.front()].push_back(i);
    }
  }

  // Finds the words in `text` and puts where they stand in its UTF-8 form into `spans`.
  void find(std::u16string_view text, UserSpans& spans) const {
    spans.spans.clear();
    spans.sentence = nullptr;
    if (byFirstUnit_.empty()) return;
    struct Found {
      std::size_t at;
      std::size_t length;
      const UserWord* word;
    };
    std::vector<Found> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto candidates = byFirstUnit_.find(text[at]);
      if (candidates == byFirstUnit_.end()) continue;
      for (const std::size_t index : candidates->second) {
        const std::u16string& surface = words_[index].surface;
        if (text.substr(at, surface.size()) == surface) found.push_back({at, surface.size(), &words_[index]});
      }
    }
    if (found.empty()) return;
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.length > b.length; });
    std::vector<bool> taken(text.size(), false);
    std::vector<Found> chosen;
    for (const Found& candidate : found) {
      if (std::any_of(taken.begin() + candidate.at, taken.begin() + candidate.at + candidate.length,
                      [](bool t) { return t; }))
        continue;
      std::fill(taken.begin() + candidate.at, taken.begin() + candidate.at + candidate.length, true);
      chosen.push_back(candidate);
    }
    std::sort(chosen.begin(), chosen.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
    // UTF-8 offsets of the UTF-16 positions, as utf16ToUtf8Into encodes them.
    std::size_t unit = 0, byte = 0;
    const auto advanceTo = [&](std::size_t target) {
      while (unit < target) {
        const char16_t c = text[unit];
        if (c >= 0xD800 && c <= 0xDBFF && unit + 1 < text.size() && text[unit + 1] >= 0xDC00 &&
            text[unit + 1] <= 0xDFFF) {
          byte += 4;
          unit += 2;
        } else {
          byte += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
          ++unit;
        }
      }
      return byte;
    };
    for (const Found& word : chosen) {
      const std::size_t begin = advanceTo(word.at);
      const std::size_t end = advanceTo(word.at + word.length);
      spans.spans.push_back({begin, end, word.word});
    }
  }

  // Constrains the lattice, which holds the bytes [from, to) of the text, to read each word found
  // there as one word.
  static void constrain(const UserSpans& spans, std::size_t from, std::size_t to, MeCab::Lattice* lattice) {
    for (const UserSpan& span : spans.spans) {
      if (span.begin < from || span.end > to) continue;
      // "*": any word of the dictionary or any unknown word that spans exactly these characters,
      // so that the words around it connect to it as to a word of its kind.
      lattice->set_feature_constraint(span.begin - from, span.end - from, "*");
    }
  }

 private:
  std::vector<UserWord> words_;
  std::unordered_map<char16_t, std::vector<std::size_t>> byFirstUnit_;
};

// A text of up to this many bytes of UTF-8 (some 1,300 kanji, several sentences) is analysed
// whole, as MeCab alone would. A longer one goes to MeCab a window at a time: one lattice over a
// run of hundreds of thousands of kanji took gigabytes and minutes, and its N best analyses differ
// from each other in one place only.
constexpr std::size_t kWholeTextBytes = 4096;
// Of each window but the last, only the words that end this far before its cut are kept: the
// analysis near an arbitrary cut may differ from that of the whole text, but a few words before
// it, MeCab's best path no longer depends on what follows.
constexpr std::size_t kWindowMarginBytes = 256;

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool isDictionaryDir(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "sys.dic", ec) &&
         std::filesystem::is_regular_file(dir / "dicrc", ec);
}

}  // namespace

struct MecabAnalyzer::Impl {
  std::string dictionaryDir;
  std::unique_ptr<MeCab::Model> model;
  std::unique_ptr<MeCab::Tagger> tagger;
  std::unique_ptr<MeCab::Lattice> lattice;
  std::mutex mutex;                         // one tagger and lattice, reused by every call
  std::string sentence;                     // the UTF-8 text being analysed
  std::vector<Morpheme> analysis;           // the analysis handed to visitors, reused
  std::vector<std::vector<Morpheme>> seen;  // the analyses of the current lattice, as MeCab gave them
  NodeMemo nodes;                           // the words of the current N-best lattice
  UserDictionary userDictionary;
  UserSpans userSpans;  // where the user's words stand in the text being analysed
  FeatureLayout layout;
};

MecabAnalyzer& MecabAnalyzer::shared() {
  static MecabAnalyzer analyzer(findDictionary());
  return analyzer;
}

std::string MecabAnalyzer::findDictionary() {
  if (const char* chosen = std::getenv("ORVANTA_MECAB_DICDIR"); chosen && *chosen) {
    if (!isDictionaryDir(chosen)) {
      throw InputMethodError(
          "ORVANTA_MECAB_DICDIR が指す場所に読みの辞書 (MeCab) "
          "が見つかりません。辞書のフォルダーを指定し直すか、この変数を外してください。",
          std::string("no MeCab dictionary (sys.dic and dicrc) in ORVANTA_MECAB_DICDIR=") + chosen);
    }
    return chosen;
  }
  std::vector<std::filesystem::path> candidates;
#ifdef ORVANTA_MECAB_DICDIR_BASE
  candidates.emplace_back(std::filesystem::path(ORVANTA_MECAB_DICDIR_BASE) / "ipadic-utf8");
#endif
  candidates.emplace_back("/var/lib/mecab/dic/ipadic-utf8");
  candidates.emplace_back("/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8");
  std::string tried;
  for (const auto& dir : candidates) {
    if (isDictionaryDir(dir)) return dir.string();
    tried += (tried.empty() ? "" : ", ") + dir.string();
  }
  throw InputMethodError(
      "読みの辞書 (MeCab の IPAdic) が見つかりません。mecab-ipadic-utf8 を入れてください。",
      "no MeCab IPAdic UTF-8 dictionary found (install mecab-ipadic-utf8); looked in " + tried);
}

MecabAnalyzer::MecabAnalyzer(const std::string& dictionaryDir) : impl_(std::make_unique<Impl>()) {
  impl_->dictionaryDir = dictionaryDir;
  // The dictionary's own dicrc serves as the configuration, so no system mecabrc is needed.
  const std::string rcFile = (std::filesystem::path(dictionaryDir) / "dicrc").string();
  const char* argv[] = {"mecab", "-r", rcFile.c_str(), "-d", dictionaryDir.c_str()};
  impl_->model.reset(MeCab::createModel(5, const_cast<char**>(argv)));
  if (!impl_->model) {
    std::string why = MeCab::getLastError() ? MeCab::getLastError() : "unknown error";
    std::replace(why.begin(), why.end(), '\n', ' ');  // the command line shows one line
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。mecab-ipadic-utf8 を入れ直してください。",
                           "cannot load the MeCab dictionary " + dictionaryDir + ": " + why);
  }
  const MeCab::DictionaryInfo* info = impl_->model->dictionary_info();
  const std::string charset = info && info->charset ? info->charset : "";
  if (charset != "utf8" && charset != "utf-8" && charset != "UTF-8" && charset != "UTF8") {
    throw InputMethodError(
        "読みの辞書 (MeCab) が UTF-8 ではありません。mecab-ipadic-utf8 の辞書を使ってください。",
        "the MeCab dictionary " + dictionaryDir + " is in " + charset + ", not UTF-8");
  }
  // UniDic names its fields in its dicrc; IPAdic does not.
  if (std::ifstream rc(rcFile); rc) {
    const std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
    if (text.find("unidic") != std::string::npos) impl_->layout = FeatureLayout{20, true};
  }
  impl_->tagger.reset(impl_->model->createTagger());
  impl_->lattice.reset(impl_->model->createLattice());
  if (!impl_->tagger || !impl_->lattice) {
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。",
                           "cannot create a MeCab tagger for " + dictionaryDir);
  }
}

MecabAnalyzer::~MecabAnalyzer() = default;

void MecabAnalyzer::setUserWords(std::vector<UserWord> words) {
  std::lock_guard lock(impl_->mutex);
  impl_->userDictionary.set(std::move(words));
}

const std::string& MecabAnalyzer::dictionaryDir() const { return impl_->dictionaryDir; }

std::vector<Morpheme> MecabAnalyzer::parse(std::u16string_view text) {
  std::vector<Morpheme> analysis;
  visitWindows(text, [&analysis](std::vector<Morpheme>& words) {
    if (analysis.empty()) {
      analysis = std::move(words);
    } else {
      analysis.insert(analysis.end(), std::make_move_iterator(words.begin()),
                      std::make_move_iterator(words.end()));
    }
    return true;
  });
  return analysis;
}

bool MecabAnalyzer::readWindowByWindow(std::u16string_view text) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size() && bytes <= kWholeTextBytes; ++i) {
    const char16_t unit = text[i];
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xDC00 && unit <= 0xDFFF) ? 1 : 3;
  }
  return bytes > kWholeTextBytes;
}

void MecabAnalyzer::visitWindows(std::u16string_view written, const WindowVisitor& visit) {
  const std::u16string modern = modernKanaSpelling(written);
  const bool respelt = modern != written;
  std::lock_guard lock(impl_->mutex);
  utf16ToUtf8Into(modern, impl_->sentence);
  // The user's words are looked for as written (思ひ出 of the user's is found in 思ひ出 of the
  // text); the respelling keeps every offset, so their spans hold in the modern text.
  impl_->userDictionary.find(written, impl_->userSpans);
  if (impl_->sentence.size() > kWholeTextBytes) {
    analyseInWindows(written, modern, visit);
    return;
  }
  MeCab::Lattice* lattice = impl_->lattice.get();
  lattice->set_request_type(MECAB_ONE_BEST);
  lattice->set_sentence(impl_->sentence.data(), impl_->sentence.size());
  UserDictionary::constrain(impl_->userSpans, 0, impl_->sentence.size(), lattice);
  if (!impl_->tagger->parse(lattice)) return;
  impl_->userSpans.sentence = lattice->sentence();  // the nodes point into the lattice's copy
  std::vector<Morpheme> analysis = morphemesOf(lattice, impl_->userSpans, impl_->layout);
  if (respelt) restoreWrittenSpelling(written, modern, analysis);
  visit(analysis);
}

// The best analysis of a long text, window by window: each window of kWholeTextBytes starts where
// the words kept from the one before ended, so that the cost stays in proportion to the text and
// the memory to a window. The user's words found in the whole text (impl_->userSpans) constrain
// the window that holds them; a cut never falls inside one, so each stands whole in one window.
// The words kept of each window are adjusted among themselves and handed to `visit` with their
// written spelling; false when `visit` stopped.
bool MecabAnalyzer::analyseInWindows(std::u16string_view written, std::u16string_view modern,
                                     const WindowVisitor& visit) {
  const std::string_view text = impl_->sentence;
  MeCab::Lattice* lattice = impl_->lattice.get();
  const std::vector<UserSpan>& spans = impl_->userSpans.spans;
  UserSpans windowSpans;  // the spans of the current window, from its start
  std::vector<Morpheme> words;
  // Where each word of MeCab's ends: in units of the words' surfaces so far, and in the text.
  struct WordEnd {
    std::size_t units;
    std::size_t byteEnd;
  };
  std::vector<WordEnd> ends;
  std::size_t unit = 0;  // where `begin` is in the UTF-16 text
  // The UTF-16 units of the UTF-8 bytes [from, to), as utf16ToUtf8Into made them.
  const auto unitsOf = [&text](std::size_t from, std::size_t to) {
    std::size_t units = 0;
    for (std::size_t i = from; i < to; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
  };
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = std::min(text.size(), begin + kWholeTextBytes);
    while (end < text.size() && end > begin + 1 && isUtf8Continuation(text[end])) --end;
    // A cut inside a user's word moves to the word's end: the window grows by that word at most.
    const auto crossing = std::lower_bound(
        spans.begin(), spans.end(), end, [](const UserSpan& span, std::size_t at) { return span.end <= at; });
    if (crossing != spans.end() && crossing->begin < end) end = crossing->end;
    const bool last = end == text.size();
    const std::size_t keepUntil = last || end < begin + kWindowMarginBytes ? end : end - kWindowMarginBytes;
    lattice->set_request_type(MECAB_ONE_BEST);
    lattice->set_sentence(text.data() + begin, end - begin);
    windowSpans.spans.clear();
    for (auto span = std::lower_bound(spans.begin(), spans.end(), begin,
                                      [](const UserSpan&s, std::size_t at) { return s.begin < at; });
         span != spans.end() && span->end <= end; ++span) {
      windowSpans.spans.push_back({span->begin - begin, span->end - begin, span->word});
    }
    UserDictionary::constrain(windowSpans, 0, end - begin, lattice);
    if (!impl_->tagger->parse(lattice)) return false;
    windowSpans.sentence = lattice->sentence();
    // Every word of the window is adjusted, so that the words kept see those after them; the
    // words kept are those that end before keepUntil, the first always (so that every window
    // moves the analysis on), and a word the adjustments made of words on both sides of that
    // point is kept or left whole.
    words.clear();
    ends.clear();
    std::size_t keptUnits = 0, wordUnits = 0;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      const std::size_t wordEnd =
          begin + static_cast<std::size_t>(node->surface - lattice->sentence()) + node->length;
      words.emplace_back();
      fillMorpheme(node, windowSpans, impl_->layout, words.back());
      wordUnits += words.back().surface.size();
      ends.push_back({wordUnits, wordEnd});
      if (wordEnd <= keepUntil || ends.size() == 1) keptUnits = wordUnits;
    }
    if (words.empty()) {  // a window of spaces alone holds no word
      unit += unitsOf(begin, end);
      begin = end;
      continue;
    }
    words = adjustAroundUserWords(std::move(words));
    // The adjusted words up to keptUnits, ending where a word of MeCab's ended.
    std::size_t keptWords = 0, keptEnd = 0, at = 0, wordAt = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      at += words[i].surface.size();
      if (at > keptUnits && keptWords > 0) break;
      while (wordAt < ends.size() && ends[wordAt].units < at) ++wordAt;
      if (wordAt < ends.size() && ends[wordAt].units == at) {
        keptWords = i + 1;
        keptEnd = ends[wordAt].byteEnd;
      }
    }
    if (keptWords == 0) {  // no end in common before the last word: the window is kept whole
      keptWords = words.size();
      keptEnd = ends.back().byteEnd;
    }
    words.resize(keptWords);
    const std::size_t next = keptEnd;
    const std::size_t units = unitsOf(begin, next);
    if (written != modern) {
      restoreWrittenSpelling(written.substr(unit, units), modern.substr(unit, units), words);
    }
    if (!words.empty() && !visit(words)) return false;
    unit += units;
    begin = next;
  }
  return true;
}

std::vector<std::vector<Morpheme>> MecabAnalyzer::parseNBest(std::u16string_view text, int n) {
  std::vector<std::vector<Morpheme>> analyses;
  visitNBest(text, n, [&](const std::vector<Morpheme>& analysis) {
    analyses.push_back(analysis);
    return true;
  });
  return analyses;
}

void MecabAnalyzer::visitNBest(std::u16string_view written, int n, const AnalysisVisitor& visit,
                               bool bestAloneFirst) {
  if (n <= 0) return;
  const std::u16string modern = modernKanaSpelling(written);
  const std::u16string_view text = modern;
  const bool respelt = modern != written;
  std::lock_guard lock(impl_->mutex);
  utf16ToUtf8Into(text, impl_->sentence);
  impl_->userDictionary.find(written, impl_->userSpans);
  if (impl_->sentence.size() > kWholeTextBytes) {
    // The analyses after the best of a long text differ from it in one word somewhere: only the
    // best is worth its cost.
    std::vector<Morpheme> best;
    analyseInWindows(written, text, [&best](std::vector<Morpheme>& words) {
      best.insert(best.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
      return true;
    });
    if (!best.empty()) visit(best);
    return;
  }
  MeCab::Lattice* lattice = impl_->lattice.get();
  const auto parseAs = [&](int requestType) {
    lattice->set_request_type(requestType);
    lattice->set_sentence(impl_->sentence.data(), impl_->sentence.size());
    UserDictionary::constrain(impl_->userSpans, 0, impl_->sentence.size(), lattice);
    if (!impl_->tagger->parse(lattice)) return false;
    impl_->userSpans.sentence = lattice->sentence();  // the nodes point into the lattice's copy
    return true;
  };
  std::vector<Morpheme>& analysis = impl_->analysis;
  std::vector<std::vector<Morpheme>>& seen = impl_->seen;
  std::size_t seenCount = 0;
  // Hands the analysis just filled over, adjusted, unless one before it had the same words: IPAdic
  // lists many words once for each part of speech, and such an analysis reads as the other did.
  // False when `visit` wants no more.
  const auto handOver = [&] {
    if (std::any_of(
            seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seenCount),
            [&analysis](const std::vector<Morpheme>& before) { return sameWords(before, analysis); })) {
      return true;
    }
    if (seenCount == seen.size()) seen.emplace_back();
    seen[seenCount++] = analysis;
    analysis = adjustAroundUserWords(std::move(analysis));
    if (respelt) restoreWrittenSpelling(written, text, analysis);
    return visit(analysis);
  };
  if (bestAloneFirst) {
    // MeCab's best path is the same whether it searches for it alone or with the others (the same
    // costs, compared in the same order): the lattice of several, dearer, waits until it is asked
    // for, and its best analysis is then not handed over again.
    if (!parseAs(MECAB_ONE_BEST)) return;
    fillAnalysis(lattice, impl_->userSpans, impl_->layout, analysis);
    if (!handOver() || n == 1) return;
  }
  if (!parseAs(MECAB_NBEST)) return;
  impl_->nodes.clear();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && !lattice->next()) break;
    fillAnalysis(lattice, impl_->nodes, impl_->userSpans, impl_->layout, analysis);
    if (!handOver()) break;
  }
}

}  // namespace orvanta::platform
