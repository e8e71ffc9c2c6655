// The real input method manager under Wine, which has no reverse conversion: the lookup goes
// through every call without crashing and answers that there is no reading.
#include "platform/ime/imm32_input_method.h"

#include <gtest/gtest.h>

#include "platform/ime/system_input_method.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"

// After our headers, whose names windows.h would otherwise rewrite as macros.
// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::platform {
namespace {

TEST(Imm32InputMethodTest, ALookupWithoutReverseConversionGivesNoReading) {
  const auto inputMethod = createImm32InputMethod();
  const WindowHandle window = batchInputWindow();
  ASSERT_NE(window, 0u);
  reading::basImm32 ime(*inputMethod, window);
  for (const std::u16string text : {u"漢字", u"送り仮名", u" 日本 語 ", u"\U00020BB7"}) {
    EXPECT_EQ(ime.IME_getReadingList(text), std::nullopt);
    EXPECT_EQ(ime.IME_getReading(text), u"");
  }
  reading::KanjiToKana kanjiToKana(ime);
  EXPECT_EQ(kanjiToKana.reading(u"漢字"), u"");
}

TEST(Imm32InputMethodTest, AConversionListWithoutAContextIsNone) {
  const auto inputMethod = createImm32InputMethod();
  EXPECT_NE(inputMethod->GetKeyboardLayout(inputMethod->currentThreadId()), 0u);
  std::uint8_t scratch[1] = {0};
  EXPECT_EQ(inputMethod->ImmGetConversionListA(0, 0, "\x8a\xbf\x8e\x9a", scratch, 0, GCL_REVERSECONVERSION),
            0u);
}

TEST(Imm32InputMethodTest, TheBatchWindowIsOnePerThread) {
  EXPECT_EQ(batchInputWindow(), batchInputWindow());
  EXPECT_TRUE(::IsWindow(reinterpret_cast<HWND>(batchInputWindow())));
}

}  // namespace
}  // namespace orvanta::platform
