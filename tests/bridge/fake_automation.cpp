// The scripted automation fake used by the bridge tests.
#include "tests/bridge/fake_automation.h"

#include <cstdio>

#include "platform/locale/utf.h"

namespace orvanta::bridge::fake {
namespace {

using platform::InvokeKind;
using platform::Variant;

std::string describe(const Variant& value) {
  std::string text(platform::variantKindName(value));
  if (auto* v = std::get_if<std::int16_t>(&value)) text += " " + std::to_string(*v);
  if (auto* v = std::get_if<std::int32_t>(&value)) text += " " + std::to_string(*v);
  if (auto* v = std::get_if<bool>(&value)) text += *v ? " true" : " false";
  if (auto* v = std::get_if<std::u16string>(&value)) text += " " + platform::utf16ToUtf8(*v);
  return text;
}

std::string memberLabel(FakeAutomation& automation, std::int32_t id) {
  if (auto name = automation.nameOf(id)) return *name;
  std::string chars = "#";
  for (int shift = 24; shift >= 0; shift -= 8) chars += static_cast<char>((id >> shift) & 0xFF);
  return chars;
}

std::string_view verb(InvokeKind kind) {
  switch (kind) {
    case InvokeKind::Method:
      return "call";
    case InvokeKind::PropertyGet:
      return "get";
    case InvokeKind::PropertyPut:
      return "put";
  }
  return "?";
}

class FakeObject final : public platform::AutomationObject {
 public:
  FakeObject(FakeAutomation& automation, std::string role) : automation_(automation), role_(std::move(role)) {
    ++automation_.liveObjects;
  }
  ~FakeObject() override { --automation_.liveObjects; }

  std::int32_t getIDsOfNames(std::u16string_view name) override {
    std::string utf8 = platform::utf16ToUtf8(name);
    automation_.record(role_ + ".lookup " + utf8);
    return automation_.issueId(utf8);
  }

  Variant invoke(std::int32_t memberId, InvokeKind kind, const std::vector<Variant>& args) override {
    const std::string member = memberLabel(automation_, memberId);
    std::string call = role_ + "." + std::string(verb(kind)) + " " + member + "(";
    for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + describe(args[i]);
    automation_.record(call + ")");
    return answer(member, kind);
  }

  std::u16string typeName() override {
    automation_.record(role_ + ".typeName");
    if (role_ == "application") return u"Application";
    if (role_ == "documents") return u"Documents";
    if (role_ == "selection") return u"Selection";
    return automation_.script.itemTypeName;
  }

 private:
  Variant answer(const std::string& member, InvokeKind kind) {
    const FakeScript& script = automation_.script;
    const bool get = kind == InvokeKind::PropertyGet;
    if (role_ == "application" && get && member == "#docs") return object("documents");
    if (role_ == "application" && get && member == "#sele") return object("selection");
    if (role_ == "documents" && get && member == "Count") return script.documentCount;
    if (role_ == "selection" && get && member == "Count") return script.selectionCount;
    if (role_ == "selection" && get && member == "Item") return object("item");
    if (role_ == "item" && get && member == "TextContents") return script.textContents;
    if (role_ == "item" && kind == InvokeKind::Method && member == "Place") return platform::Empty{};
    if (role_ == "item" && kind == InvokeKind::PropertyPut &&
        (member == "RubyFlag" || member == "RubyType" || member == "RubyString")) {
      return platform::Empty{};
    }
    throw platform::AutomationError("不明なメンバーです。", role_ + " has no member " + member);
  }

  Variant object(std::string role) {
    return std::shared_ptr<platform::AutomationObject>(
        std::make_shared<FakeObject>(automation_, std::move(role)));
  }

  FakeAutomation& automation_;
  std::string role_;
};

}  // namespace

std::shared_ptr<platform::AutomationObject> FakeAutomation::createObject(std::u16string_view progId) {
  record("create " + platform::utf16ToUtf8(progId));
  if (!script.running) {
    throw platform::AutomationError("InDesign が起動していません。", "nothing owns the bus name");
  }
  return std::make_shared<FakeObject>(*this, "application");
}

void FakeAutomation::record(std::string call) {
  calls.push_back(call);
  if (script.failAt && call.starts_with(*script.failAt)) {
    throw platform::AutomationError("InDesign との通信に失敗しました。", "scripted failure at " + call);
  }
}

std::int32_t FakeAutomation::issueId(const std::string& name) {
  std::erase_if(names_, [&](const auto& entry) { return entry.second == name; });
  names_[nextId_] = name;
  return nextId_++;
}

std::optional<std::string> FakeAutomation::nameOf(std::int32_t id) const {
  auto found = names_.find(id);
  if (found == names_.end()) return std::nullopt;
  return found->second;
}

}  // namespace orvanta::bridge::fake
