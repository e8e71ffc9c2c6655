// The Windows build carries no MeCab dictionary: the analyzer says so when it is asked for, so
// that `orvanta-ruby --contextual` ends with a clear message instead of a missing program part.
#include "platform/ime/input_method_error.h"
#include "platform/ime/mecab_analyzer.h"

namespace orvanta::platform {
namespace {

[[noreturn]] void unavailable() {
  throw InputMethodError(
      "Windows 版には文脈で読みを決める辞書(MeCab)がありません。読みは入力メソッド(IME)から取ります。",
      "the Windows build has no MeCab analyzer: contextual readings are not available");
}

}  // namespace

struct MecabAnalyzer::Impl {};

MecabAnalyzer& MecabAnalyzer::shared() { unavailable(); }
MecabAnalyzer::MecabAnalyzer(const std::string&) { unavailable(); }
MecabAnalyzer::~MecabAnalyzer() = default;
std::unique_ptr<MecabAnalyzer> MecabAnalyzer::sibling() { unavailable(); }
std::vector<Morpheme> MecabAnalyzer::parse(std::u16string_view) { unavailable(); }
std::vector<std::vector<Morpheme>> MecabAnalyzer::parseNBest(std::u16string_view, int) { unavailable(); }
void MecabAnalyzer::visitNBest(std::u16string_view, int, const AnalysisVisitor&, bool) { unavailable(); }
void MecabAnalyzer::visitWindows(std::u16string_view, const WindowVisitor&) { unavailable(); }
bool MecabAnalyzer::readWindowByWindow(std::u16string_view) { unavailable(); }
void MecabAnalyzer::setUserWords(std::vector<UserWord>) { unavailable(); }
const std::string& MecabAnalyzer::dictionaryDir() const { unavailable(); }
std::string MecabAnalyzer::findDictionary() { unavailable(); }

}  // namespace orvanta::platform
