// The school grades of the kanji and the words of the runs.
#include "reading/ruby_scope_data.h"

#include "platform/ime/kanji_dictionary.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/kana.h"
#include "reading/extended_kanji_readings.h"

namespace orvanta::reading {
namespace {

class DictionaryLevels final : public engine::KanjiLevels {
 public:
  explicit DictionaryLevels(const platform::KanjiDictionary& dictionary) : dictionary_(dictionary) {}
  int levelOf(char32_t kanji) const override {
    const int grade = dictionary_.gradeOf(kanji);
    if (grade >= 1 && grade <= 6) return grade;
    // KANJIDIC2's grade 8: the jōyō kanji of secondary school; 9 and 10, the kanji for names, and
    // none: outside the jōyō list.
    return grade == 8 ? engine::kJoyoLevel : engine::kBeyondJoyoLevel;
  }

 private:
  const platform::KanjiDictionary& dictionary_;
};

std::string missingDetail(int aboveLevel) {
  const std::string scope = engine::scopeLevelName(aboveLevel);
  const std::string path = platform::KanjiDictionary::sharedGrades().kanjidic2Path();
  return "the scope " + scope + " needs the school grades of the kanji from KANJIDIC2, and " +
         (path.empty() ? std::string("no KANJIDIC2 file is named") : path + " cannot be read") +
         ": install kanjidic-xml, or use the scope all";
}

std::string missingMessage(int aboveLevel) {
  const std::string scope = engine::scopeLevelName(aboveLevel);
  return "ルビの範囲「" + scope +
         "」には漢字の学年の表(KANJIDIC2、kanjidic-xml パッケージ)が要りますが、読み込めません。"
         "kanjidic-xml を入れるか、ルビの範囲を all にしてください。";
}

std::u16string hiraganaOf(std::u16string_view text) {
  return platform::toHiragana(platform::toFullWidth(text));
}

}  // namespace

SchoolGradesMissing::SchoolGradesMissing(int aboveLevel)
    : Error(missingMessage(aboveLevel), missingDetail(aboveLevel)) {}

const engine::KanjiLevels* schoolLevelsIfInstalled() {
  const platform::KanjiDictionary& dictionary = platform::KanjiDictionary::sharedGrades();
  if (!dictionary.hasGrades()) return nullptr;
  static const DictionaryLevels levels(dictionary);
  return &levels;
}

const engine::KanjiLevels& schoolLevels(int aboveLevel) {
  const engine::KanjiLevels* levels = schoolLevelsIfInstalled();
  if (levels == nullptr) throw SchoolGradesMissing(aboveLevel);
  return *levels;
}

std::vector<engine::RunWord> AnalyzerWords::words(std::u16string_view run, std::u16string_view reading) {
  if (run.size() < 2) return {{run.size(), std::u16string(reading)}};
  std::u16string key(run);
  key += u'\t';
  key += reading;
  if (const auto known = splits_.find(key); known != splits_.end()) return known->second;
  if (splits_.size() >= kMaxRuns) splits_.clear();
  return splits_.emplace(std::move(key), split(run, reading)).first->second;
}

std::vector<engine::RunWord> AnalyzerWords::split(std::u16string_view run, std::u16string_view reading) {
  std::vector<engine::RunWord> whole{{run.size(), std::u16string(reading)}};
  if (run.size() < 2 || reading.empty()) return whole;
  // The analyzer reads variant kanji through their standard forms; a run whose form is not as long
  // as the run (a variation selector, a kanji of plane 2) is not split.
  const std::u16string readable = readableForm(run);
  if (readable.size() != run.size()) return whole;
  std::vector<platform::Morpheme> morphemes;
  try {
    morphemes = platform::MecabAnalyzer::shared().parse(readable);
  } catch (const orvanta::Error&) {
    return whole;  // no analyzer: the run stays one word
  }
  std::u16string surfaces;
  for (const platform::Morpheme& morpheme : morphemes) surfaces += morpheme.surface;
  if (morphemes.size() < 2 || surfaces != readable) return whole;

  const std::size_t count = morphemes.size();
  std::vector<std::u16string> own(count);
  for (std::size_t i = 0; i < count; ++i) own[i] = hiraganaOf(morphemes[i].reading);
  const std::u16string_view kana(reading);
  // The words whose own readings begin the run's reading, then those that end it.
  std::size_t first = 0;
  std::size_t from = 0;
  while (first < count && !own[first].empty() && kana.substr(from).starts_with(own[first])) {
    from += own[first].size();
    ++first;
  }
  std::size_t last = count;
  std::size_t to = kana.size();
  while (last > first && !own[last - 1].empty() && to - from >= own[last - 1].size() &&
         kana.substr(from, to - from).ends_with(own[last - 1])) {
    to -= own[last - 1].size();
    --last;
  }
  // Nothing left over for the words between, or a reading left over for none: no split.
  if ((first == last) != (from == to)) return whole;

  std::vector<engine::RunWord> words;
  for (std::size_t i = 0; i < first; ++i) words.push_back({morphemes[i].surface.size(), own[i]});
  if (first < last) {
    std::size_t length = 0;
    for (std::size_t i = first; i < last; ++i) length += morphemes[i].surface.size();
    words.push_back({length, std::u16string(kana.substr(from, to - from))});
  }
  for (std::size_t i = last; i < count; ++i) words.push_back({morphemes[i].surface.size(), own[i]});
  if (words.size() < 2) return whole;
  return words;
}

}  // namespace orvanta::reading
