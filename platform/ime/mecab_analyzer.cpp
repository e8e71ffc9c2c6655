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
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/ime/compound_dictionary.h"
#include "platform/ime/historical_kana.h"
#include "platform/ime/input_method_error.h"
#include "platform/ime/mecab_user_dictionary.h"
#include "platform/ime/reading_adjustments.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

namespace {

// Where a dictionary keeps a word's reading among its feature fields. IPAdic's fields: part of
// speech (4), conjugation type, conjugation form, base form, reading, pronunciation. UniDic's:
// part of speech (4), conjugation type and form, lemma reading, lemma, surface, pronunciation, ...
// and the reading of the form as written (kana, field 20: 薬 as グスリ in 飲み薬). Words that the
// dictionary does not know have fewer fields.
// What a dictionary entry's features say, decoded once: the entries of a text repeat (particles,
// common words), and each entry's features stand once in the loaded dictionary, at one address.
struct DecodedFeature {
  WordClass wordClass = WordClass::Other;
  bool classicalForm = false;
  std::u16string reading;  // empty when the entry has none
};

struct FeatureLayout {
  int readingField = 7;
  bool unidic = false;
  bool userWords = false;  // a user dictionary is loaded: a word's feature may carry its mark
  // The features decoded so far, by their address in the loaded model; emptied when the model is
  // loaded anew, and when it grows too large. Every analyzer points it at its own.
  std::unordered_map<const char*, DecodedFeature>* decoded = nullptr;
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

// Where the field `index` (from 0) of a feature string starts, or nullptr when it has fewer fields.
// For the fields before the first in quotes (UniDic's), which are all that is asked for here.
const char* fieldAt(const char* feature, int index) {
  for (int field = 0; field < index && feature != nullptr; ++field) {
    feature = std::strchr(feature, ',');
    if (feature != nullptr) ++feature;
  }
  return feature;
}

WordClass wordClassOf(const char* feature, const FeatureLayout& layout) {
  if (feature == nullptr) return WordClass::Other;
  if (startsWith(feature, layout.unidic ? "名詞,普通名詞,サ変" : "名詞,サ変接続,"))
    return WordClass::VerbalNoun;
  if (startsWith(feature, layout.unidic ? "接尾辞,名詞的," : "名詞,接尾,")) return WordClass::NounSuffix;
  // Both dictionaries write the names of people so (IPAdic: 名詞,固有名詞,人名,姓,*,*,北島).
  if (startsWith(feature, "名詞,固有名詞,人名,姓,")) return WordClass::FamilyName;
  if (startsWith(feature, "名詞,固有名詞,人名,名,")) return WordClass::GivenName;
  if (startsWith(feature, "名詞,固有名詞,")) return WordClass::ProperNoun;
  if (startsWith(feature, "動詞,")) {
    // The conjugation form is the sixth field in both dictionaries (連用形, 連用形-一般).
    const char* form = fieldAt(feature, 5);
    if (form != nullptr && startsWith(form, "連用形")) return WordClass::VerbStem;
  }
  return WordClass::Other;
}

// Whether IPAdic's features name a conjugation of the classical language: the classical verbs
// (四段, 下二, 上二 and the like: 言ふ, 憂ふる), the auxiliaries き, けり and り, る of the passive, つ
// and たし, and べし, まじ and ごとし as they end a clause. Forms that modern formal prose keeps are
// not counted: ず, なし, べき, べく, ごとく, たる and なる (すべき, 確固たる, 大いなる, 問題なし).
bool isClassicalForm(const char* feature, const FeatureLayout& layout) {
  if (feature == nullptr || layout.unidic) return false;
  // The conjugation type and form, the fifth and sixth fields (文語・キ, 体言接続).
  const char* type = fieldAt(feature, 4);
  const char* form = fieldAt(type, 1);
  if (form == nullptr) return false;
  if (startsWith(type, "四段") || startsWith(type, "下二") || startsWith(type, "上二") ||
      startsWith(type, "ラ変") || startsWith(type, "ナ変")) {
    // つ's て is also the modern particle as the analysis may take it.
    return !(startsWith(type, "下二・タ行") && (startsWith(form, "未然形") || startsWith(form, "連用形")));
  }
  if (startsWith(type, "文語・キ") || startsWith(type, "文語・ケリ") ||
      (startsWith(type, "文語・リ") && startsWith(form, "基本形"))) {
    return true;
  }
  if (startsWith(type, "文語・ル")) return !startsWith(form, "未然形") && !startsWith(form, "連用形");
  if (startsWith(type, "文語・ベシ") || startsWith(type, "文語・マジ") || startsWith(type, "文語・ゴトシ")) {
    return startsWith(form, "基本形");
  }
  return startsWith(type, "特殊・タイ") && startsWith(form, "文語基本形");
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

// Marks the words of the user dictionary: the last field of their features.
constexpr std::string_view kUserWordMark = ",orvanta-user-word";

// The cost in the analysis of the user's word `word`, by its number of characters. A word of one
// kanji at 3,000, with the context ids of a name, wins where it stands as a word of its own (光は,
// 一が来た) over the dictionary's common noun and numeral, and loses inside a longer word of the
// dictionary (日光, 一番, 第一, 誠実, 大学): at 1,500 it took 第一 apart, at 4,000 光 lost to
// ひかり. A word of two wins over the dictionary's own reading of the same name (山田 at 4,494)
// and still loses inside a longer name (小山田さん). Each further character lowers the cost by more
// than the dictionary gives a surname followed by a given name (-7,009 in IPAdic's connections): a
// longer word of the user's then wins over the shorter ones it holds (坂本龍馬 over 坂本 + 龍馬).
int userWordCost(std::u16string_view word) {
  std::size_t characters = 0;
  for (const char16_t unit : word) characters += unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 1;
  if (characters <= 1) return 3000;
  if (characters == 2) return 2000;
  return std::max(-20000, 2000 - 4500 * static_cast<int>(characters - 2));
}

// A word of the user's as modernKanaSpelling respells it where a verb's ending fits after it: ゐ
// and ゑ as い and え, and ひ ふ へ right after a kanji as い う え (思ひ出 as 思い出). The
// respelling of a text depends on what follows; a lone word is respelt wherever it could be.
std::u16string modernSpellingOfWord(std::u16string_view word) {
  std::u16string modern(word);
  for (std::size_t i = 0; i < modern.size(); ++i) {
    const char16_t unit = modern[i];
    const bool afterKanji = i > 0 && word[i - 1] >= u'\u4E00' && word[i - 1] <= u'\u9FFF';
    if (unit == u'ゐ') modern[i] = u'い';
    if (unit == u'ゑ') modern[i] = u'え';
    if (afterKanji && unit == u'ひ') modern[i] = u'い';
    if (afterKanji && unit == u'ふ') modern[i] = u'う';
    if (afterKanji && unit == u'へ') modern[i] = u'え';
  }
  return modern;
}

constexpr std::size_t kMostDecodedFeatures = 1 << 16;

bool isUserWord(const char* feature) {
  return feature != nullptr && std::string_view(feature).ends_with(kUserWordMark);
}

void fillMorpheme(const MeCab::Node* node, const FeatureLayout& layout, Morpheme& morpheme) {
  decodeInto(std::string_view(node->surface, node->length), morpheme.surface);
  if (layout.userWords && node->stat != MECAB_UNK_NODE && isUserWord(node->feature)) {
    decodeInto(readingField(node->feature, layout), morpheme.reading);
    morpheme.userWord = true;
    morpheme.wordClass = WordClass::Other;
    morpheme.classicalForm = false;
    return;
  }
  morpheme.userWord = false;
  if (node->stat == MECAB_UNK_NODE || node->feature == nullptr) {
    morpheme.wordClass = WordClass::Other;
    morpheme.classicalForm = false;
    readingOfUnknown(morpheme.surface, morpheme.reading);
    return;
  }
  auto& decoded = *layout.decoded;
  auto found = decoded.find(node->feature);
  if (found == decoded.end()) {
    if (decoded.size() >= kMostDecodedFeatures) decoded.clear();
    DecodedFeature feature;
    feature.wordClass = wordClassOf(node->feature, layout);
    feature.classicalForm = isClassicalForm(node->feature, layout);
    decodeInto(readingField(node->feature, layout), feature.reading);
    found = decoded.emplace(node->feature, std::move(feature)).first;
  }
  morpheme.wordClass = found->second.wordClass;
  morpheme.classicalForm = found->second.classicalForm;
  if (found->second.reading.empty()) {
    readingOfUnknown(morpheme.surface, morpheme.reading);
  } else {
    morpheme.reading = found->second.reading;
  }
}

// The lattice's current analysis in `analysis`, whose elements (and their strings) are reused.
void fillAnalysis(const MeCab::Lattice* lattice, const FeatureLayout& layout,
                  std::vector<Morpheme>& analysis) {
  std::size_t words = 0;  // room for them all at once: growing moves every word before
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) ++words;
  analysis.reserve(words);
  std::size_t count = 0;
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    if (count == analysis.size()) analysis.emplace_back();
    fillMorpheme(node, layout, analysis[count++]);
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
  const Morpheme& morphemeOf(const MeCab::Node* node, const FeatureLayout& layout) {
    // MeCab numbers the nodes of a lattice from 0: the number finds the word at once.
    if (node->id >= slotOfId_.size()) slotOfId_.resize(node->id + 1, kNone);
    if (const std::uint32_t slot = slotOfId_[node->id]; slot != kNone) return morphemes_[slot];
    if (used_ == nodes_.size()) {
      nodes_.emplace_back();
      morphemes_.emplace_back();
    }
    nodes_[used_] = node;
    slotOfId_[node->id] = static_cast<std::uint32_t>(used_);
    fillMorpheme(node, layout, morphemes_[used_]);
    return morphemes_[used_++];
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<const MeCab::Node*> nodes_;
  std::vector<Morpheme> morphemes_;  // storage reused from lattice to lattice
  std::vector<std::uint32_t> slotOfId_;
  std::size_t used_ = 0;
};

void fillAnalysis(const MeCab::Lattice* lattice, NodeMemo& memo, const FeatureLayout& layout,
                  std::vector<Morpheme>& analysis) {
  std::size_t count = 0;
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const Morpheme& morpheme = memo.morphemeOf(node, layout);
    if (count == analysis.size()) analysis.emplace_back();
    analysis[count].surface.assign(morpheme.surface);
    analysis[count].reading.assign(morpheme.reading);
    analysis[count].userWord = morpheme.userWord;
    analysis[count].wordClass = morpheme.wordClass;
    analysis[count].classicalForm = morpheme.classicalForm;
    ++count;
  }
  analysis.resize(count);
}

bool sameWords(const std::vector<Morpheme>& a, const std::vector<Morpheme>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Morpheme& x, const Morpheme& y) {
    return x.surface == y.surface && x.reading == y.reading && x.userWord == y.userWord &&
           x.wordClass == y.wordClass && x.classicalForm == y.classicalForm;
  });
}

// The adjustments, applied around the user's words: their readings are the user's own.
std::vector<Morpheme> adjustAroundUserWords(std::vector<Morpheme> analysis) {
  readGivenNamesAfterFamilyNames(analysis, CompoundDictionary::sharedGivenNames());
  readGivenNames(analysis);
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

std::vector<Morpheme> morphemesOf(const MeCab::Lattice* lattice, const FeatureLayout& layout) {
  std::vector<Morpheme> analysis;
  fillAnalysis(lattice, layout, analysis);
  return adjustAroundUserWords(std::move(analysis));
}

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
  std::shared_ptr<MeCab::Model> model;  // shared with the siblings
  std::unique_ptr<MeCab::Tagger> tagger;
  std::unique_ptr<MeCab::Lattice> lattice;
  std::mutex mutex;                         // one tagger and lattice, reused by every call
  std::string sentence;                     // the UTF-8 text being analysed
  std::vector<Morpheme> analysis;           // the analysis handed to visitors, reused
  std::vector<std::vector<Morpheme>> seen;  // the analyses of the current lattice, as MeCab gave them
  NodeMemo nodes;                           // the words of the current N-best lattice
  FeatureLayout layout;
  std::unordered_map<const char*, DecodedFeature> decoded;  // layout.decoded points here

  // Loads the model of the dictionary, with the compiled user dictionary `userDictionary` when
  // one is given; the one loaded before stays when this fails.
  void load(const std::string& userDictionary);
  // The context ids that the user's word `surface` takes: those of the dictionary's own entry
  // for it as a name (a surname for 山田, a given name for 光, a place for 百目鬼), the likeliest
  // one; else those of a given name. The analysis then joins it to さん and particles, and to the
  // names around it, as it joins the names it knows.
  std::pair<int, int> contextIdsOf(const std::string& surface);
  // The entry of the user dictionary for `surface` read as `reading` (katakana).
  DictionaryEntry entryOf(const std::u16string& surface, const std::u16string& reading);
  // The context ids of a given name in the dictionary, found once.
  std::optional<std::pair<int, int>> givenName;
};

void MecabAnalyzer::Impl::load(const std::string& userDictionary) {
  // The dictionary's own dicrc serves as the configuration, so no system mecabrc is needed.
  const std::string rcFile = (std::filesystem::path(dictionaryDir) / "dicrc").string();
  std::vector<const char*> argv = {"mecab", "-r", rcFile.c_str(), "-d", dictionaryDir.c_str()};
  if (!userDictionary.empty()) argv.insert(argv.end(), {"-u", userDictionary.c_str()});
  std::unique_ptr<MeCab::Model> loaded(
      MeCab::createModel(static_cast<int>(argv.size()), const_cast<char**>(argv.data())));
  if (!loaded) {
    std::string why = MeCab::getLastError() ? MeCab::getLastError() : "unknown error";
    std::replace(why.begin(), why.end(), '\n', ' ');  // the command line shows one line
    if (!userDictionary.empty()) {
      throw InputMethodError("ユーザー辞書を読み込めませんでした。",
                             "cannot load the compiled user dictionary " + userDictionary + ": " + why);
    }
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。mecab-ipadic-utf8 を入れ直してください。",
                           "cannot load the MeCab dictionary " + dictionaryDir + ": " + why);
  }
  const MeCab::DictionaryInfo* info = loaded->dictionary_info();
  const std::string charset = info && info->charset ? info->charset : "";
  if (charset != "utf8" && charset != "utf-8" && charset != "UTF-8" && charset != "UTF8") {
    throw InputMethodError(
        "読みの辞書 (MeCab) が UTF-8 ではありません。mecab-ipadic-utf8 の辞書を使ってください。",
        "the MeCab dictionary " + dictionaryDir + " is in " + charset + ", not UTF-8");
  }
  std::unique_ptr<MeCab::Tagger> newTagger(loaded->createTagger());
  std::unique_ptr<MeCab::Lattice> newLattice(loaded->createLattice());
  if (!newTagger || !newLattice) {
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。",
                           "cannot create a MeCab tagger for " + dictionaryDir);
  }
  nodes.clear();    // its nodes belonged to the old lattice
  decoded.clear();  // and the features to the old model
  lattice = std::move(newLattice);
  tagger = std::move(newTagger);
  model = std::move(loaded);
}

std::pair<int, int> MecabAnalyzer::Impl::contextIdsOf(const std::string& surface) {
  // Every word of the dictionary that starts at the first character is among the lattice's nodes
  // there.
  const auto bestName = [this](const char* text, bool whole) -> std::optional<std::pair<int, int>> {
    const std::size_t length = std::strlen(text);
    lattice->set_request_type(MECAB_ONE_BEST);
    lattice->set_sentence(text, length);
    if (!tagger->parse(lattice.get())) return std::nullopt;
    const MeCab::Node* best = nullptr;
    for (const MeCab::Node* node = lattice->begin_nodes(0); node; node = node->bnext) {
      if (node->stat != MECAB_NOR_NODE || node->feature == nullptr || isUserWord(node->feature)) continue;
      if (whole && node->length != length) continue;
      const std::string_view feature(node->feature);
      const bool name =
          whole ? feature.starts_with("名詞,固有名詞,") : feature.starts_with("名詞,固有名詞,人名,名,");
      if (name && (best == nullptr || node->wcost < best->wcost)) best = node;
    }
    if (best == nullptr) return std::nullopt;
    return std::pair<int, int>{best->lcAttr, best->rcAttr};
  };
  if (const auto ids = bestName(surface.c_str(), true)) return *ids;
  if (!givenName) {
    // A common given name has one entry as a name in IPAdic and UniDic alike.
    for (const char* probe : {"誠", "太郎", "花子"}) {
      if ((givenName = bestName(probe, false))) break;
    }
  }
  if (!givenName) {
    throw InputMethodError(
        "この読みの辞書にはユーザー辞書を組み込めません。",
        "the MeCab dictionary " + dictionaryDir + " has no given name to class the user's words by");
  }
  return *givenName;
}

DictionaryEntry MecabAnalyzer::Impl::entryOf(const std::u16string& surface, const std::u16string& reading) {
  // The part of speech of a given name, the reading where the dictionary keeps readings (and as
  // the pronunciation after it), and the mark of the user's words last.
  std::string feature = "名詞,固有名詞,人名,名";
  for (int field = 4; field < layout.readingField; ++field) feature += ",*";
  const std::string kana = csvField(utf16ToUtf8(reading));
  feature += "," + kana + "," + kana + std::string(kUserWordMark);
  const std::string word = utf16ToUtf8(surface);
  const auto [left, right] = contextIdsOf(word);
  return {word, left, right, userWordCost(surface), feature};
}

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
  // UniDic names its fields in its dicrc; IPAdic does not.
  if (std::ifstream rc(std::filesystem::path(dictionaryDir) / "dicrc"); rc) {
    const std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
    if (text.find("unidic") != std::string::npos) impl_->layout = FeatureLayout{20, true};
  }
  impl_->layout.decoded = &impl_->decoded;
  impl_->load({});
}

MecabAnalyzer::~MecabAnalyzer() = default;

std::unique_ptr<MecabAnalyzer> MecabAnalyzer::sibling() {
  std::unique_ptr<MecabAnalyzer> other(new MecabAnalyzer());
  other->impl_ = std::make_unique<Impl>();
  std::lock_guard lock(impl_->mutex);
  Impl& impl = *other->impl_;
  impl.dictionaryDir = impl_->dictionaryDir;
  impl.model = impl_->model;
  impl.layout = impl_->layout;
  impl.layout.decoded = &impl.decoded;
  impl.tagger.reset(impl.model->createTagger());
  impl.lattice.reset(impl.model->createLattice());
  if (!impl.tagger || !impl.lattice) {
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。",
                           "cannot create a MeCab tagger for " + impl_->dictionaryDir);
  }
  return other;
}

void MecabAnalyzer::setUserWords(std::vector<UserWord> words) {
  std::lock_guard lock(impl_->mutex);
  if (words.empty()) {
    if (impl_->layout.userWords) impl_->load({});
    impl_->layout.userWords = false;
    return;
  }
  std::vector<DictionaryEntry> entries;
  entries.reserve(words.size());
  for (const UserWord& word : words) {
    entries.push_back(impl_->entryOf(word.surface, word.reading));
    // The analysis reads historical kana in modern spelling (思ひ出 as 思い出) and gives the words
    // back as written: a word of the user's in the old spelling stands in the dictionary in both.
    const std::u16string modern = modernSpellingOfWord(word.surface);
    if (modern != word.surface) entries.push_back(impl_->entryOf(modern, word.reading));
  }
  const CompiledUserDictionary compiled(impl_->dictionaryDir, entries);
  impl_->load(compiled.file());
  impl_->layout.userWords = true;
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
  if (impl_->sentence.size() > kWholeTextBytes) {
    analyseInWindows(written, modern, visit);
    return;
  }
  MeCab::Lattice* lattice = impl_->lattice.get();
  lattice->set_request_type(MECAB_ONE_BEST);
  lattice->set_sentence(impl_->sentence.data(), impl_->sentence.size());
  if (!impl_->tagger->parse(lattice)) return;
  std::vector<Morpheme> analysis = morphemesOf(lattice, impl_->layout);
  if (respelt) restoreWrittenSpelling(written, modern, analysis);
  visit(analysis);
}

// The best analysis of a long text, window by window: each window of kWholeTextBytes starts where
// the words kept from the one before ended, so that the cost stays in proportion to the text and
// the memory to a window. A word of the user's is shorter than the margin (kLongestUserWord), so
// a cut never takes one apart.
// The words kept of each window are adjusted among themselves and handed to `visit` with their
// written spelling; false when `visit` stopped.
bool MecabAnalyzer::analyseInWindows(std::u16string_view written, std::u16string_view modern,
                                     const WindowVisitor& visit) {
  const std::string_view text = impl_->sentence;
  MeCab::Lattice* lattice = impl_->lattice.get();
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
    const bool last = end == text.size();
    const std::size_t keepUntil = last || end < begin + kWindowMarginBytes ? end : end - kWindowMarginBytes;
    lattice->set_request_type(MECAB_ONE_BEST);
    lattice->set_sentence(text.data() + begin, end - begin);
    if (!impl_->tagger->parse(lattice)) return false;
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
      fillMorpheme(node, impl_->layout, words.back());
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
    if (!impl_->tagger->parse(lattice)) return false;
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
    fillAnalysis(lattice, impl_->layout, analysis);
    if (!handOver() || n == 1) return;
  }
  if (!parseAs(MECAB_NBEST)) return;
  impl_->nodes.clear();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && !lattice->next()) break;
    fillAnalysis(lattice, impl_->nodes, impl_->layout, analysis);
    if (!handOver()) break;
  }
}

}  // namespace orvanta::platform
