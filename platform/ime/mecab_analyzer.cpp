// MeCab with the IPAdic dictionary, loaded once per process and shared.
#include "platform/ime/mecab_analyzer.h"

#include <mecab.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/ime/input_method_error.h"
#include "platform/ime/reading_adjustments.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

namespace {

// IPAdic's feature fields: part of speech (4), conjugation type, conjugation form, base form,
// reading, pronunciation. Words that the dictionary does not know have only the first seven.
constexpr int kReadingField = 7;

bool isKana(char16_t unit) {
  return (unit >= u'\u3041' && unit <= u'\u3096') || (unit >= u'\u309D' && unit <= u'\u309E') ||
         (unit >= u'\u30A1' && unit <= u'\u30FA') || (unit >= u'\u30FC' && unit <= u'\u30FE');
}

// A word MeCab does not know reads as itself when it is written in kana (in katakana, as the
// dictionary gives readings); otherwise its reading is unknown.
std::u16string readingOfUnknown(const std::u16string& surface) {
  if (surface.empty()) return {};
  std::u16string reading;
  reading.reserve(surface.size());
  for (char16_t unit : surface) {
    if (!isKana(unit)) return {};
    const bool hiragana = (unit >= u'\u3041' && unit <= u'\u3096') || unit == u'\u309D' || unit == u'\u309E';
    reading.push_back(hiragana ? static_cast<char16_t>(unit + 0x60) : unit);
  }
  return reading;
}

// The reading field of a CSV feature string, or an empty view when it has none.
std::string_view readingField(const char* feature) {
  std::string_view rest(feature ? feature : "");
  for (int field = 0; field < kReadingField; ++field) {
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  const auto comma = rest.find(',');
  std::string_view value = rest.substr(0, comma);
  return value == "*" ? std::string_view{} : value;
}

std::u16string decode(std::string_view utf8) { return utf8ToUtf16(utf8).text; }

Morpheme morphemeOf(const MeCab::Node* node) {
  Morpheme morpheme;
  morpheme.surface = decode(std::string_view(node->surface, node->length));
  const std::string_view reading =
      node->stat == MECAB_UNK_NODE ? std::string_view{} : readingField(node->feature);
  morpheme.reading = reading.empty() ? readingOfUnknown(morpheme.surface) : decode(reading);
  return morpheme;
}

std::vector<Morpheme> morphemesOf(const MeCab::Lattice* lattice) {
  std::vector<Morpheme> analysis;
  for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    analysis.push_back(morphemeOf(node));
  }
  return adjustReadings(std::move(analysis));
}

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
  std::mutex mutex;  // one tagger and lattice, reused by every call
};

MecabAnalyzer& MecabAnalyzer::shared() {
  static MecabAnalyzer analyzer(findDictionary());
  return analyzer;
}

std::string MecabAnalyzer::findDictionary() {
  if (const char* chosen = std::getenv("ORVANTA_MECAB_DICDIR"); chosen && *chosen) {
    if (!isDictionaryDir(chosen)) {
      throw InputMethodError(
          "読みの辞書が見つかりません。",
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
    const char* why = MeCab::getLastError();
    throw InputMethodError(
        "読みの辞書 (MeCab) を読み込めません。",
        "cannot load the MeCab dictionary " + dictionaryDir + ": " + (why ? why : "unknown error"));
  }
  const MeCab::DictionaryInfo* info = impl_->model->dictionary_info();
  const std::string charset = info && info->charset ? info->charset : "";
  if (charset != "utf8" && charset != "utf-8" && charset != "UTF-8" && charset != "UTF8") {
    throw InputMethodError("読みの辞書 (MeCab) が UTF-8 ではありません。",
                           "the MeCab dictionary " + dictionaryDir + " is in " + charset + ", not UTF-8");
  }
  impl_->tagger.reset(impl_->model->createTagger());
  impl_->lattice.reset(impl_->model->createLattice());
  if (!impl_->tagger || !impl_->lattice) {
    throw InputMethodError("読みの辞書 (MeCab) を読み込めません。",
                           "cannot create a MeCab tagger for " + dictionaryDir);
  }
}

MecabAnalyzer::~MecabAnalyzer() = default;

const std::string& MecabAnalyzer::dictionaryDir() const { return impl_->dictionaryDir; }

std::vector<Morpheme> MecabAnalyzer::parse(std::u16string_view text) {
  const std::string utf8 = utf16ToUtf8(text);
  std::lock_guard lock(impl_->mutex);
  MeCab::Lattice* lattice = impl_->lattice.get();
  lattice->set_request_type(MECAB_ONE_BEST);
  lattice->set_sentence(utf8.data(), utf8.size());
  if (!impl_->tagger->parse(lattice)) return {};
  return morphemesOf(lattice);
}

std::vector<std::vector<Morpheme>> MecabAnalyzer::parseNBest(std::u16string_view text, int n) {
  std::vector<std::vector<Morpheme>> analyses;
  if (n <= 0) return analyses;
  const std::string utf8 = utf16ToUtf8(text);
  std::lock_guard lock(impl_->mutex);
  MeCab::Lattice* lattice = impl_->lattice.get();
  lattice->set_request_type(MECAB_NBEST);
  lattice->set_sentence(utf8.data(), utf8.size());
  if (!impl_->tagger->parse(lattice)) return analyses;
  do {
    analyses.push_back(morphemesOf(lattice));
  } while (static_cast<int>(analyses.size()) < n && lattice->next());
  return analyses;
}

}  // namespace orvanta::platform
