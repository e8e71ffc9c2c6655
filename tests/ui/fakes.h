// Fakes of the windows' seams: the controls, the layout application, the reading lookup, the
// message box and the browser. Every call lands in one shared log, so tests see the order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/browser/browser_api.h"
#include "platform/locale/utf.h"
#include "ui/about_form_view.h"
#include "ui/form1_view.h"
#include "ui/form2_view.h"
#include "ui/layout_bridge.h"
#include "ui/reading_lookup.h"

namespace orvanta::ui::testing {

using Log = std::vector<std::string>;

inline std::string utf8(std::u16string_view text) { return platform::utf16ToUtf8(text); }

// A step that fails with a layer's error when armed.
struct Failure {
  std::string step;
  std::string userMessage = "処理に失敗しました。";
  std::string detail = "technical detail";
};

inline void failIfArmed(const std::optional<Failure>& failure, const std::string& step) {
  if (failure && failure->step == step) throw Error(failure->userMessage, failure->detail);
}

class FakeMessages final : public bridge::BridgeMessageBox {
 public:
  explicit FakeMessages(Log& log) : log_(log) {}
  void show(std::u16string_view message) override {
    shown.emplace_back(message);
    details.emplace_back();
    log_.push_back("message");
  }
  void showFailure(std::u16string_view message, std::string_view detail) override {
    shown.emplace_back(message);
    details.emplace_back(detail);
    log_.push_back("message");
  }
  void clear() {
    shown.clear();
    details.clear();
  }
  std::vector<std::u16string> shown;
  std::vector<std::string> details;  // one per message; empty for a message without detail

 private:
  Log& log_;
};

// The layout application as the bridge presents it. A failed selection rule shows its message in
// the message box and gives (false, ""), as the bridge does.
class FakeLayout final : public LayoutBridge {
 public:
  FakeLayout(Log& log, FakeMessages& messages) : log_(log), messages_(messages) {}

  bridge::SelectionText ID_getSelectionText() override {
    log_.push_back("ID_getSelectionText");
    failIfArmed(failure, "ID_getSelectionText");
    if (!selection) {
      messages_.show(u"no document");
      return {};
    }
    return {true, *selection};
  }
  void ID_setTagedText(const std::string& myPath) override {
    log_.push_back("ID_setTagedText " + myPath);
    failIfArmed(failure, "ID_setTagedText");
  }
  void ID_setRuby(std::u16string_view reading, bridge::RubyStyle style) override {
    log_.push_back("ID_setRuby " + utf8(reading) + (style == bridge::RubyStyle::Group ? " Group" : " Mono"));
    failIfArmed(failure, "ID_setRuby");
  }
  void ID_clearRuby() override {
    log_.push_back("ID_clearRuby");
    failIfArmed(failure, "ID_clearRuby");
  }
  void ID_getSelectionTypeName() override { log_.push_back("ID_getSelectionTypeName"); }

  std::optional<std::u16string> selection;  // nothing: the selection rule fails
  std::optional<Failure> failure;

 private:
  Log& log_;
  FakeMessages& messages_;
};

// Readings from a table; the lookup logs each request.
class FakeReadings final : public ReadingLookup, public engine::ReadingSource {
 public:
  explicit FakeReadings(Log& log) : log_(log) {}

  reading::ReadingCandidateList IME_getReadingList(std::u16string_view text) override {
    log_.push_back("IME_getReadingList " + utf8(text));
    failIfArmed(failure, "IME_getReadingList");
    const auto found = lists.find(std::u16string(text));
    if (found == lists.end()) return std::nullopt;
    return found->second;
  }
  engine::ReadingSource& kanjiToKana() override {
    failIfArmed(failure, "kanjiToKana");
    return *this;
  }
  std::u16string reading(std::u16string_view text) override {
    log_.push_back("reading " + utf8(text));
    const auto found = readings.find(std::u16string(text));
    return found == readings.end() ? u"よみ" : found->second;
  }

  std::map<std::u16string, std::u16string> readings;
  std::map<std::u16string, std::vector<std::u16string>> lists;
  std::optional<Failure> failure;

 private:
  Log& log_;
};

class FakeForm1View final : public Form1View {
 public:
  explicit FakeForm1View(Log& log) : log_(log) {}
  float progressMax() const override { return max_; }
  void setProgressMax(float max) override {
    max_ = max;
    log_.push_back("max " + std::to_string(static_cast<int>(max)));
  }
  float progressValue() const override { return value_; }
  void setProgressValue(float value) override {
    value_ = value;
    log_.push_back("value " + std::to_string(static_cast<int>(value)));
  }
  void showWindow() override { log_.push_back("show Form1"); }
  void showManualWindow() override { log_.push_back("show Form2"); }
  bool aboutWindowExists() const override { return aboutOpen; }
  void createAboutWindow() override {
    aboutOpen = true;
    log_.push_back("create AboutForm");
  }
  void showAboutWindow() override { log_.push_back("show AboutForm"); }

  bool aboutOpen = false;

 private:
  Log& log_;
  float max_ = 100.0f;
  float value_ = 0.0f;
};

class FakeForm2View final : public Form2View {
 public:
  std::u16string text1() const override { return text1_; }
  void setText1(const std::u16string& text) override { text1_ = text; }
  std::u16string text2() const override { return text2_; }
  void setText2(const std::u16string& text) override { text2_ = text; }
  void clearList1() override {
    entries.clear();
    index = -1;
  }
  void addList1Item(const std::u16string& entry) override { entries.push_back(entry); }
  int list1Count() const override { return static_cast<int>(entries.size()); }
  std::u16string list1Item(int i) const override { return entries.at(static_cast<std::size_t>(i)); }
  int list1Index() const override { return index; }
  void setList1Index(int i) override { index = i; }
  int check1Value() const override { return check1; }

  std::u16string text1_;
  std::u16string text2_;
  std::vector<std::u16string> entries;
  int index = -1;
  int check1 = 1;
};

class FakeBrowserRequest final : public platform::BrowserRequest {
 public:
  FakeBrowserRequest(Log& log, int number) : log_(log), number_(number) {}
  void navigate(std::u16string_view location) override {
    log_.push_back("navigate " + std::to_string(number_) + " " + utf8(location));
  }
  void setVisible(bool visible) override {
    log_.push_back("visible " + std::to_string(number_) + (visible ? " true" : " false"));
  }
  int number() const { return number_; }

 private:
  Log& log_;
  int number_;
};

class FakeBrowser final : public platform::BrowserApi {
 public:
  explicit FakeBrowser(Log& log) : log_(log) {}
  std::shared_ptr<platform::BrowserRequest> createRequest() override {
    ++created;
    log_.push_back("create " + std::to_string(created));
    if (refuse) {
      throw platform::BrowserError("ウェブブラウザーを起動できませんでした。", "no browser in this test");
    }
    auto request = std::make_shared<FakeBrowserRequest>(log_, created);
    requests.push_back(request);
    return request;
  }
  void openInNewWindow(std::u16string_view location) override {
    const auto request = createRequest();
    request->navigate(location);
    request->setVisible(true);
  }

  int created = 0;
  bool refuse = false;
  std::vector<std::weak_ptr<FakeBrowserRequest>> requests;

 private:
  Log& log_;
};

}  // namespace orvanta::ui::testing
