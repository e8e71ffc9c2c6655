// The main window's logic.
#include "ui/form1.h"

#include <utility>

#include "engine/scan_progress.h"
#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "ui/command_guard.h"

namespace orvanta::ui {
namespace {

// ProgressBar1 follows the scan: the maximum is the number of characters, the value the 1-based
// position of the character about to be processed, so the bar is full during the last one.
class ProgressBarSink final : public engine::ScanProgress {
 public:
  explicit ProgressBarSink(Form1View& view) : view_(view) {}
  void setTotal(std::int64_t total) override { view_.setProgressMax(static_cast<float>(total)); }
  void setPosition(std::int64_t position) override { view_.setProgressValue(static_cast<float>(position)); }

 private:
  Form1View& view_;
};

}  // namespace

Form1::Form1(Form1View& view, LayoutBridge& layout, ReadingLookup& readings,
             bridge::BridgeMessageBox& messages, SaveText saveText)
    : view_(view),
      layout_(layout),
      readings_(readings),
      messages_(messages),
      saveText_(std::move(saveText)) {}

void Form1::Form_Load() {
  view_.showWindow();
  view_.showManualWindow();
}

void Form1::Command1_Click() {
  runCommand(messages_, u"自動ルビ振りを最後まで実行できませんでした。", [this] { automaticRun(); });
}

// The order is fixed: the document is started before the text is fetched, the bar is back at 0
// before the file is written, and the file is placed only after it was written. The file is the
// run's own and goes when the run ends, placed or not.
void Form1::automaticRun() {
  engine::startTagText(myTag_Buff_);
  // The flag is not consulted: a failed selection rule gives the empty text too, and its message
  // has been shown by the bridge.
  const std::u16string text = layout_.ID_getSelectionText().text;
  if (text.empty()) return;
  const AutomaticRun run = readings_.automaticRun(text);
  ProgressBarSink progress(view_);
  engine::scanText(text, run.source, progress, myTag_Buff_, run.scan);
  view_.setProgressValue(0.0f);
  const engine::ExchangeFile exchangeFile = saveText_(myTag_Buff_);
  layout_.ID_setTagedText(exchangeFile.path());
}

void Form1::Command3_Click() {
  if (!view_.aboutWindowExists()) view_.createAboutWindow();
  view_.showAboutWindow();
}

}  // namespace orvanta::ui
