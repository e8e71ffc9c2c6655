// A scripted stand-in for the layout application's automation, for bridge tests: the application,
// its documents, its selection and the first selected object, each answering from a script and
// recording every call made on it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/automation_api.h"

namespace orvanta::bridge::fake {

struct FakeScript {
  bool running = true;  // false: creating the application fails as when nothing owns it
  platform::Variant documentCount = std::int32_t{1};
  platform::Variant selectionCount = std::int32_t{1};
  std::u16string itemTypeName = u"Text";
  platform::Variant textContents = std::u16string(u"漢字");
  // A call whose record starts with this text fails with an AutomationError once recorded.
  std::optional<std::string> failAt;
};

// One line per call: "create InDesign.Application", "application.get #docs()",
// "documents.lookup Count", "documents.get Count()", "selection.get Item(int16 1)",
// "item.typeName", "item.put RubyFlag(bool true)", "item.call Place(string /tmp/x)".
// A member invoked by fixed id shows as #four-characters, one looked up by name by its name.
class FakeAutomation final : public platform::AutomationApi {
 public:
  FakeScript script;
  std::vector<std::string> calls;

  std::shared_ptr<platform::AutomationObject> createObject(std::u16string_view progId) override;

  // Records a call and fails it when the script says so.
  void record(std::string call);
  // Fresh ids at every lookup, so that a cached id would show as an unknown member.
  std::int32_t issueId(const std::string& name);
  std::optional<std::string> nameOf(std::int32_t id) const;

  // Objects created and not yet released; zero once an operation has ended.
  int liveObjects = 0;

 private:
  std::int32_t nextId_ = 1000;
  std::map<std::int32_t, std::string> names_;
};

}  // namespace orvanta::bridge::fake
