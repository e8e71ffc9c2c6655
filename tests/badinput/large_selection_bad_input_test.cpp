// A selection of 100,000 characters through the bridge and the real orvanta-host on a private
// bus: fetched whole, scanned, placed back over itself, with the text of the document unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// A selection whose text cannot travel in one D-Bus message (more than 32 Mi UTF-16 units, an
// array above 64 MiB): the host refuses TextContents with its own error and stays up, and the
// bridge raises the sentence that says the text is too large, as it raises every automation
// failure; the document is unchanged.
TEST(LargeSelectionBadInputTest, SelectionTooLargeForOneMessageIsRefusedWithASentence) {
  constexpr std::size_t kUnits = (std::size_t{32} << 20) + 1;
  PrivateBus bus;
  HostProcess host(bus);
  BusClient client(bus);
  const std::filesystem::path path = bus.directory() / "large.txt";
  std::ofstream(path, std::ios::binary) << std::string(kUnits, 'a');
  // Opening 32 Mi characters takes the host a while on a busy machine.
  sd_bus_set_method_call_timeout(client.bus(), 120'000'000);
  ASSERT_TRUE(client.control("OpenFile", "s", path.c_str()).ok());
  std::filesystem::remove(path);
  ASSERT_TRUE(client.control("SelectText", "ii", 0, static_cast<std::int32_t>(kUnits)).ok());

  const auto automation = platform::createDbusAutomation();
  RecordingMessageBox messages;
  bridge::Bridge bridge(*automation, messages);
  try {
    bridge.ID_getSelectionText();
    ADD_FAILURE() << "no BridgeError for a text of " << kUnits << " units";
  } catch (const bridge::BridgeError& error) {
    EXPECT_NE(error.userMessage().find("テキストが大きすぎて"), std::string::npos) << error.userMessage();
    EXPECT_NE(error.detail().find("org.orvanta.Automation.Error.TooLarge"), std::string::npos)
        << error.detail();
  }
  EXPECT_TRUE(host.process().running());
  ASSERT_TRUE(client.control("SelectText", "ii", 0, 3).ok());
  EXPECT_EQ(bridge.ID_getSelectionText().text, u"aaa");
}

}  // namespace
}  // namespace orvanta::e2e
