// The About window's link: a new browser request at every click, made, navigated to Label4's
// caption and shown, in that order; the window holds only the last one.
#include "ui/about_form.h"

#include <gtest/gtest.h>

#include "tests/ui/fakes.h"

namespace orvanta::ui {
namespace {

using testing::Log;

class FixedLabel final : public AboutFormView {
 public:
  std::u16string label4Caption() const override { return u"https://orvanta.example.org/"; }
};

TEST(AboutFormTest, EveryClickOpensANewBrowserAndReplacesTheReference) {
  Log log;
  testing::FakeMessages messages(log);
  testing::FakeBrowser browser(log);
  FixedLabel view;
  AboutForm about(view, browser, messages);
  EXPECT_EQ(about.browserReference(), nullptr);

  about.Label4_Click();
  const auto first = about.browserReference();
  about.Label4_Click();

  EXPECT_EQ(log, (Log{"create 1", "navigate 1 https://orvanta.example.org/", "visible 1 true", "create 2",
                      "navigate 2 https://orvanta.example.org/", "visible 2 true"}));
  ASSERT_NE(about.browserReference(), nullptr);
  EXPECT_NE(about.browserReference(), first);
  // The earlier request is released by the window: only the test still holds it.
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(browser.requests[1].lock(), about.browserReference());
}

TEST(AboutFormTest, BrowserThatCannotStartIsShownAndTheNextClickTriesAgain) {
  Log log;
  testing::FakeMessages messages(log);
  testing::FakeBrowser browser(log);
  FixedLabel view;
  AboutForm about(view, browser, messages);
  browser.refuse = true;
  about.Label4_Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            u"ホームページを開けませんでした。\n\nウェブブラウザーを起動できませんでした。");
  EXPECT_EQ(messages.details[0], "no browser in this test");
  browser.refuse = false;
  about.Label4_Click();
  EXPECT_EQ(log.back(), "visible 2 true");
}

}  // namespace
}  // namespace orvanta::ui
