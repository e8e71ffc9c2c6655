// The host's D-Bus face as other programs meet it: the automation objects refuse what a type
// library refuses, the control interface refuses what is out of range, the bus starts the host on
// demand, and SIGTERM ends it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <variant>

#include "host/dbus_service.h"
#include "tests/e2e/private_bus.h"

namespace orvanta::e2e {
namespace {

using host::kMemberCount, host::kMemberDocuments, host::kMemberItem, host::kMemberPlace,
    host::kMemberRubyFlag, host::kMemberRubyString, host::kMemberRubyType, host::kMemberSelection,
    host::kMemberTextContents;

struct DoubleArgument {
  double value;
};
using Argument = std::variant<std::int16_t, std::int32_t, bool, std::string, DoubleArgument>;

// The reply of Invoke as "<signature> <value>" ("av" for the empty result), or the error name.
std::string describeInvoke(BusClient& client, const std::string& path, std::int32_t id, std::uint8_t kind,
                           const std::vector<Argument>& args) {
  sd_bus_message* m = nullptr;
  sd_bus_message_new_method_call(client.bus(), &m, "InDesign.Application", path.c_str(),
                                 "org.orvanta.Automation", "Invoke");
  sd_bus_message_append(m, "iy", id, kind);
  sd_bus_message_open_container(m, 'a', "v");
  for (const Argument& arg : args) {
    if (const auto* v = std::get_if<std::int16_t>(&arg)) sd_bus_message_append(m, "v", "n", *v);
    if (const auto* v = std::get_if<std::int32_t>(&arg)) sd_bus_message_append(m, "v", "i", *v);
    if (const auto* v = std::get_if<bool>(&arg)) sd_bus_message_append(m, "v", "b", static_cast<int>(*v));
    if (const auto* v = std::get_if<std::string>(&arg)) sd_bus_message_append(m, "v", "s", v->c_str());
    if (const auto* v = std::get_if<DoubleArgument>(&arg)) sd_bus_message_append(m, "v", "d", v->value);
  }
  sd_bus_message_close_container(m);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string result;
  if (sd_bus_call(client.bus(), m, 0, &error, &reply) < 0) {
    result = error.name;
  } else {
    const char* contents = nullptr;
    sd_bus_message_peek_type(reply, nullptr, &contents);
    result = contents;
    const std::string_view signature(contents);
    if (signature == "i") {
      std::int32_t v = 0;
      sd_bus_message_read(reply, "v", "i", &v);
      result += " " + std::to_string(v);
    } else if (signature == "b") {
      int v = 0;
      sd_bus_message_read(reply, "v", "b", &v);
      result += " " + std::to_string(v);
    } else if (signature == "s" || signature == "o") {
      const char* v = nullptr;
      sd_bus_message_read(reply, "v", contents, &v);
      result += " " + std::string(v);
    } else if (signature == "av") {
      sd_bus_message_enter_container(reply, 'v', "av");
      sd_bus_message_enter_container(reply, 'a', "v");
      if (sd_bus_message_at_end(reply, false) == 0) result += " (not empty)";
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  return result;
}

class HostDbusTest : public ::testing::Test {
 protected:
  void openAndSelect(const char* text, std::int32_t start, std::int32_t length) {
    ASSERT_TRUE(client_.control("OpenText", "s", text).ok());
    ASSERT_TRUE(client_.control("SelectText", "ii", start, length).ok());
  }

  PrivateBus bus_;
  HostProcess host_{bus_};
  BusClient client_{bus_};
};

constexpr const char* kText = "/Application/Text/d1_1_2";

TEST_F(HostDbusTest, AutomationMembersTakeExactlyTheirVariantTypes) {
  openAndSelect("の漢字を", 1, 2);
  constexpr std::uint8_t get = 2, put = 4, method = 1;
  struct Case {
    std::string path;
    std::int32_t id;
    std::uint8_t kind;
    std::vector<Argument> args;
    std::string answer;
  };
  const std::string badArgument = "org.orvanta.Automation.Error.BadArgument";
  const std::string unknownMember = "org.orvanta.Automation.Error.UnknownMember";
  const std::vector<Case> cases = {
      {"/Application", kMemberDocuments, get, {}, "o /Application/Documents"},
      {"/Application", kMemberSelection, get, {}, "o /Application/Selection"},
      {"/Application/Documents", kMemberCount, get, {}, "i 1"},
      {"/Application/Selection", kMemberCount, get, {}, "i 1"},
      {"/Application/Selection", kMemberItem, get, {std::int16_t{1}}, std::string("o ") + kText},
      {"/Application/Selection", kMemberItem, get, {std::int32_t{1}}, badArgument},
      {"/Application/Selection", kMemberItem, get, {}, badArgument},
      {"/Application/Selection", kMemberItem, get, {std::int16_t{2}}, "org.orvanta.Automation.Error.Failed"},
      {"/Application/Documents", kMemberItem, get, {std::int16_t{1}}, unknownMember},
      {"/Application", 0x12345678, get, {}, unknownMember},
      {"/Application", kMemberDocuments, put, {std::string("x")}, unknownMember},
      {"/Application", kMemberDocuments, 8, {}, badArgument},
      {kText, kMemberTextContents, get, {}, "s 漢字"},
      {kText, kMemberTextContents, put, {std::string("x")}, unknownMember},
      {kText, kMemberRubyFlag, get, {}, "b 0"},
      {kText, kMemberRubyFlag, put, {std::int32_t{1}}, badArgument},
      {kText, kMemberRubyFlag, put, {true, true}, badArgument},
      {kText, kMemberRubyType, put, {std::int16_t{1}}, badArgument},
      {kText, kMemberRubyType, put, {std::int32_t{0x4A727060}}, badArgument},
      {kText, kMemberRubyType, put, {std::int32_t{1249013859}}, "av"},
      {kText, kMemberRubyType, get, {}, "i 1249013859"},
      {kText, kMemberRubyString, put, {DoubleArgument{1.0}}, badArgument},
      {kText, kMemberPlace, method, {}, badArgument},
      {kText, kMemberPlace, get, {std::string("/nonexistent")}, unknownMember},
      {"/Application/Text/d9_0_1", kMemberTextContents, get, {}, "org.orvanta.Automation.Error.Failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describeInvoke(client_, c.path, c.id, c.kind, c.args), c.answer)
        << c.path << " member " << std::hex << c.id << " kind " << int(c.kind);
  }
  EXPECT_EQ(client_.document(), "{\"text\": \"の漢字を\", \"ruby\": []}");
}

TEST_F(HostDbusTest, NamesAndTypeNamesAreThoseOfEachObject) {
  openAndSelect("の漢字を", 1, 2);
  struct NameCase {
    const char* path;
    const char* name;
    std::int32_t id;  // 0: refused with UnknownName
  };
  for (const NameCase& c : std::vector<NameCase>{{"/Application/Selection", "Item", kMemberItem},
                                                 {"/Application/Documents", "Count", kMemberCount},
                                                 {kText, "RubyString", kMemberRubyString},
                                                 {kText, "rubystring", kMemberRubyString},
                                                 {kText, "Count", 0},
                                                 {"/Application", "Nothing", 0}}) {
    CallResult result = client_.call(c.path, "org.orvanta.Automation", "GetIDsOfNames", "s", c.name);
    if (c.id == 0) {
      EXPECT_EQ(result.errorName, "org.orvanta.Automation.Error.UnknownName") << c.name;
      EXPECT_NE(result.errorMessage.find(c.name), std::string::npos) << result.errorMessage;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.errorMessage;
    std::int32_t id = 0;
    sd_bus_message_read(result.reply, "i", &id);
    EXPECT_EQ(id, c.id) << c.name;
  }
  ASSERT_TRUE(client_.control("SelectObject", "s", "Rectangle Frame").ok());
  const std::string objectPath =
      describeInvoke(client_, "/Application/Selection", kMemberItem, 2, {std::int16_t{1}});
  ASSERT_EQ(objectPath.rfind("o ", 0), 0u) << objectPath;
  for (const auto& [path, typeName] :
       std::vector<std::pair<std::string, std::string>>{{"/Application", "Application"},
                                                        {"/Application/Documents", "Documents"},
                                                        {"/Application/Selection", "Selection"},
                                                        {kText, "Text"},
                                                        {"/Application/Text/d1_3_0", "InsertionPoint"},
                                                        {objectPath.substr(2), "Rectangle Frame"}}) {
    CallResult result = client_.call(path.c_str(), "org.orvanta.Automation", "TypeName", "");
    ASSERT_TRUE(result.ok()) << path;
    const char* name = nullptr;
    sd_bus_message_read(result.reply, "s", &name);
    EXPECT_EQ(std::string(name), typeName);
  }
}

TEST_F(HostDbusTest, MalformedOrOutOfRangeControlRequestsChangeNothing) {
  EXPECT_EQ(client_.control("Document", "").errorName, "org.orvanta.LayoutHost.Error.BadRequest");
  EXPECT_EQ(client_.control("SelectText", "ii", 0, 0).errorName, "org.orvanta.LayoutHost.Error.BadRequest");
  EXPECT_EQ(client_.control("SelectObject", "s", "Rectangle").errorName,
            "org.orvanta.LayoutHost.Error.BadRequest");

  openAndSelect("abc", 1, 1);
  const std::string tagged = (bus_.directory() / "bad.txt").string();
  std::ofstream(tagged, std::ios::binary) << "<SJIS-WIN>\r\nab<Bold:1>";
  struct Case {
    CallResult result;
    const char* error;
    std::string inMessage;
  };
  Case cases[] = {
      {client_.control("SelectText", "ii", -1, 1), "org.orvanta.LayoutHost.Error.BadRequest", "outside"},
      {client_.control("SelectText", "ii", 2, 2), "org.orvanta.LayoutHost.Error.BadRequest", "outside"},
      {client_.control("SelectObject", "s", ""), "org.orvanta.LayoutHost.Error.BadRequest", "empty"},
      {client_.control("OpenFile", "s", "/nonexistent/file.txt"), "org.orvanta.LayoutHost.Error.Failed",
       "/nonexistent/file.txt"},
      {client_.control("OpenFile", "s", tagged.c_str()), "org.orvanta.LayoutHost.Error.Failed",
       tagged + ": line 2, column 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.errorName, c.error) << c.result.errorMessage;
    EXPECT_NE(c.result.errorMessage.find(c.inMessage), std::string::npos) << c.result.errorMessage;
  }
  EXPECT_EQ(client_.document(), "{\"text\": \"abc\", \"ruby\": []}");
  EXPECT_EQ(describeInvoke(client_, "/Application/Selection", kMemberItem, 2, {std::int16_t{1}}),
            "o /Application/Text/d1_1_1");
}

TEST_F(HostDbusTest, PlaceOfAFaultyFileIsRefusedNamingTheFileAndTheFault) {
  openAndSelect("の漢字を", 1, 2);
  const std::string path = (bus_.directory() / "importTagText.txt").string();
  std::ofstream(path, std::ios::binary) << "<SJIS-WIN>\r\n<ParaStyle:>ok\\n";
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  EXPECT_LT(sd_bus_call_method(client_.bus(), "InDesign.Application", kText, "org.orvanta.Automation",
                               "Invoke", &error, &reply, "iyav", kMemberPlace, 1, 1, "s", path.c_str()),
            0);
  EXPECT_STREQ(error.name, "org.orvanta.Automation.Error.Failed");
  EXPECT_NE(std::string(error.message).find(path + ": line 2, column 15"), std::string::npos)
      << error.message;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  EXPECT_EQ(client_.document(), "{\"text\": \"の漢字を\", \"ruby\": []}");
}

TEST_F(HostDbusTest, SigtermEndsTheHostCleanlyAndFreesTheName) {
  host_.process().signal(SIGTERM);
  const int status = host_.process().wait();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(bus_.hasOwner("InDesign.Application"));
}

TEST(HostActivationTest, TheBusStartsTheHostOnDemand) {
  PrivateBus bus(serviceDirectory());
  EXPECT_FALSE(bus.hasOwner("InDesign.Application"));
  BusClient client(bus);
  CallResult opened = client.control("OpenText", "s", "起動");
  ASSERT_TRUE(opened.ok()) << opened.errorName << ": " << opened.errorMessage;
  EXPECT_EQ(client.document(), "{\"text\": \"起動\", \"ruby\": []}");
}

}  // namespace
}  // namespace orvanta::e2e
