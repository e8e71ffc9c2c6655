// A selection of 100,000 characters through the bridge and the real orvanta-host on a private
// bus: fetched whole, scanned, placed back over itself, with the text of the document unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "bridge/bridge.h"
#include "engine/exchange_file.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "platform/automation/dbus_automation.h"
#include "platform/locale/utf.h"
#include "tests/e2e/private_bus.h"

namespace orvanta::e2e {
namespace {

class RecordingMessageBox final : public bridge::BridgeMessageBox {
 public:
  void show(std::u16string_view message) override { messages.emplace_back(message); }
  void showFailure(std::u16string_view message, std::string_view) override { messages.emplace_back(message); }
  std::vector<std::u16string> messages;
};

TEST(LargeSelectionBadInputTest, HundredThousandCharactersAreFetchedScannedAndPlacedWhole) {
  std::u16string text;
  while (text.size() + 11 <= 100000) text += u"漢字を書く。<\\>\U00020BB7";
  text.resize(100000, u'あ');
  PrivateBus bus;
  HostProcess host(bus);
  BusClient client(bus);
  ASSERT_TRUE(client.control("OpenText", "s", platform::utf16ToUtf8(text).c_str()).ok());
  ASSERT_TRUE(client.control("SelectText", "ii", 0, 100000).ok());

  const auto automation = platform::createDbusAutomation();
  RecordingMessageBox messages;
  bridge::Bridge bridge(*automation, messages);
  const bridge::SelectionText selection = bridge.ID_getSelectionText();
  ASSERT_TRUE(selection.selected);
  ASSERT_EQ(selection.text.size(), text.size());
  ASSERT_TRUE(selection.text == text)
      << "differs from unit "
      << std::distance(text.begin(), std::mismatch(text.begin(), text.end(), selection.text.begin()).first);

  engine::TableReadingSource readings;
  readings.add(u"漢字を", u"かんじを");
  readings.add(u"書く", u"かく");
  std::u16string myTag_Buff;
  engine::startTagText(myTag_Buff);
  engine::NoProgress progress;
  engine::scanText(selection.text, readings, progress, myTag_Buff);
  const std::filesystem::path myPath = bus.directory() / engine::kExchangeFileName;
  engine::writeTagText(myTag_Buff, myPath);
  bridge.ID_setTagedText(myPath.string());

  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(bridge.ID_getSelectionText().text == text);
  const std::string document = client.document();
  EXPECT_TRUE(document.starts_with("{\"text\": \"漢字を書く。<\\\\>\xF0\xA0\xAE\xB7漢字"))
      << document.substr(0, 80);
  EXPECT_NE(document.find("{\"start\": 0, \"length\": 2, \"type\": \"group\", \"string\": \"かんじ\"}"),
            std::string::npos);
}

}  // namespace
}  // namespace orvanta::e2e
