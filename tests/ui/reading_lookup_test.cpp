// The windows' reading lookup over a scripted input method: made at the first command that needs
// it, with the main window's handle, and a reading engine that cannot load told as an error.
#include "ui/reading_lookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ime/input_method_api.h"
#include "platform/locale/cp932.h"
#include "tests/ui/fakes.h"
#include "ui/form1.h"

namespace orvanta::ui {
namespace {

// An input method that answers every text with the same conversion list.
class ScriptedInputMethod final : public platform::InputMethodApi {
 public:
  explicit ScriptedInputMethod(const std::vector<std::u16string>& candidates) {
    std::string strings;
    std::vector<std::uint32_t> offsets;
    const std::uint32_t headerBytes = 24 + 4 * static_cast<std::uint32_t>(candidates.size());
    for (const std::u16string& candidate : candidates) {
      offsets.push_back(headerBytes + static_cast<std::uint32_t>(strings.size()));
      strings += platform::toCp932(candidate);
      strings.push_back('\0');
    }
    const std::uint32_t header[6] = {headerBytes + static_cast<std::uint32_t>(strings.size()),
                                     1,
                                     static_cast<std::uint32_t>(candidates.size()),
                                     0,
                                     0,
                                     static_cast<std::uint32_t>(candidates.size())};
    list_.resize(header[0]);
    std::memcpy(list_.data(), header, sizeof header);
    std::memcpy(list_.data() + 24, offsets.data(), offsets.size() * 4);
    std::memcpy(list_.data() + headerBytes, strings.data(), strings.size());
  }

  std::uint32_t currentThreadId() override { return 7; }
  platform::KeyboardLayoutHandle GetKeyboardLayout(std::uint32_t) override { return 0xE0010411; }
  platform::WindowHandle ImmGetDefaultIMEWnd(platform::WindowHandle window) override {
    windowsAsked.push_back(window);
    return 0x100;
  }
  platform::InputContextHandle ImmGetContext(platform::WindowHandle) override { return 0x200; }
  std::uint32_t ImmGetConversionListA(platform::KeyboardLayoutHandle, platform::InputContextHandle,
                                      const char*, std::uint8_t* destination, std::uint32_t length,
                                      std::uint32_t) override {
    if (length == 0) return static_cast<std::uint32_t>(list_.size());
    const std::size_t bytes = std::min<std::size_t>(length, list_.size());
    std::memcpy(destination, list_.data(), bytes);
    return static_cast<std::uint32_t>(bytes);
  }
  bool ImmReleaseContext(platform::WindowHandle, platform::InputContextHandle) override { return true; }
  void RtlMoveMemory(void* destination, const void* source, std::size_t length) override {
    std::memmove(destination, source, length);
  }

  std::vector<platform::WindowHandle> windowsAsked;

 private:
  std::vector<std::uint8_t> list_;
};

TEST(ReadingLookupTest, InputMethodIsMadeAtFirstUseWithTheMainWindowHandle) {
  int made = 0;
  ScriptedInputMethod* inputMethod = nullptr;
  platform::WindowHandle mainWindow = 0;
  InputMethodReadingLookup lookup(
      [&] {
        ++made;
        auto scripted = std::make_unique<ScriptedInputMethod>(std::vector<std::u16string>{u"ｱｼﾀ", u"あす"});
        inputMethod = scripted.get();
        return scripted;
      },
      [&] { return mainWindow; });
  EXPECT_EQ(made, 0);
  mainWindow = 0x4C0012;  // the main window exists by the first command

  EXPECT_EQ(lookup.IME_getReadingList(u"明日"), (reading::ReadingCandidateList{{u"あした", u"あす"}}));
  EXPECT_EQ(lookup.kanjiToKana().reading(u"明日"), u"あした");
  EXPECT_EQ(made, 1);
  ASSERT_NE(inputMethod, nullptr);
  EXPECT_EQ(inputMethod->windowsAsked, (std::vector<platform::WindowHandle>{0x4C0012, 0x4C0012}));
}

TEST(ReadingLookupTest, EngineThatCannotLoadFailsEachCommandUntilItLoads) {
  int attempts = 0;
  InputMethodReadingLookup lookup(
      [&]() -> std::unique_ptr<platform::InputMethodApi> {
        if (++attempts == 1) throw Error("読みの辞書を読み込めませんでした。", "mecab: cannot open dicrc");
        return std::make_unique<ScriptedInputMethod>(std::vector<std::u16string>{u"かんじ"});
      },
      [] { return platform::WindowHandle{1}; });
  EXPECT_THROW(lookup.kanjiToKana(), Error);
  EXPECT_EQ(lookup.IME_getReadingList(u"漢字"), (reading::ReadingCandidateList{{u"かんじ"}}));
}

#ifndef _WIN32
// The automatic run of Form1 over 蝶の標本 with the scope grade-3 and no KANJIDIC2; writes what was
// called and what was shown to standard error, and ends the process.
[[noreturn]] void automaticRunWithoutTheGrades() {
  ::setenv("ORVANTA_KANJIDIC2", "/nonexistent/kanjidic2.xml.gz", 1);
  testing::Log log;
  testing::FakeMessages messages(log);
  testing::FakeLayout layout(log, messages);
  testing::FakeForm1View view(log);
  layout.selection = std::u16string(u"蝶の標本");
  reading::ReadingChoice choice;
  choice.scope.aboveLevel = 3;
  InputMethodReadingLookup lookup(
      [] { return std::make_unique<ScriptedInputMethod>(std::vector<std::u16string>{u"ちょう"}); },
      [] { return platform::WindowHandle{1}; }, choice);
  Form1 form1(view, layout, lookup, messages, [&log](const std::u16string&) {
    log.push_back("saveText");
    return engine::ExchangeFile("importTagText.txt");
  });
  form1.Command1_Click();
  for (const std::string& entry : log) std::fprintf(stderr, "[%s]", entry.c_str());
  for (const std::u16string& shown : messages.shown) std::fputs(testing::utf8(shown).c_str(), stderr);
  std::exit(0);
}

// A scope that needs the school grades of the kanji, without KANJIDIC2: the automatic run stops
// with the Japanese message that says what to install, and nothing is written or placed. In a
// process of its own, where the kanji data is not loaded yet.
TEST(ReadingLookupTest, ScopeWithoutTheGradesStopsTheAutomaticRunWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(automaticRunWithoutTheGrades(), ::testing::ExitedWithCode(0),
              "^\\[ID_getSelectionText\\]\\[message\\]自動ルビ振りを最後まで実行できませんでした。\n\n"
              "ルビの範囲「grade-3」には漢字の学年の表\\(KANJIDIC2、kanjidic-xml パッケージ\\)が要りますが、"
              "読み込めません。kanjidic-xml を入れるか、ルビの範囲を all にしてください。$");
}
#endif

}  // namespace
}  // namespace orvanta::ui
