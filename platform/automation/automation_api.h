// The automation seam through which the bridge drives the layout application: objects reached
// from a programmatic identifier, whose members are read, written and called by member id or by
// name with arguments and results of a few fixed variant kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace orvanta::platform {

enum class InvokeKind : std::uint8_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

class AutomationObject;

// The empty variant: what a member returns when it returns nothing.
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

// Exactly the kinds the layout application's members take and give: 16-bit integer, 32-bit
// integer, boolean, string and object, and the empty value.
using Variant =
    std::variant<Empty, std::int16_t, std::int32_t, bool, std::u16string, std::shared_ptr<AutomationObject>>;

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // The member id of a member name; throws AutomationError when the object has no such member.
  virtual std::int32_t getIDsOfNames(std::u16string_view name) = 0;
  virtual Variant invoke(std::int32_t memberId, InvokeKind kind, const std::vector<Variant>& args) = 0;
  // The name of the object's type, as the application reports it ("Text" for a range of text).
  virtual std::u16string typeName() = 0;
};

class AutomationApi {
 public:
  virtual ~AutomationApi() = default;
  // A fresh connection per call; the object keeps its connection alive while referenced, and
  // every object reached from it shares that connection.
  virtual std::shared_ptr<AutomationObject> createObject(std::u16string_view progId) = 0;
};

// A failure of the automation itself: no application, a refused member call, a lost peer, a
// time-out or a value of an unexpected kind.
class AutomationError : public orvanta::Error {
 public:
  using Error::Error;
};

// The name of a variant's kind for messages and test records: "empty", "int16", "int32", "bool",
// "string" or "object".
std::string_view variantKindName(const Variant& value);

// Members by fixed member id.
Variant getProperty(AutomationObject& object, std::int32_t memberId, const std::vector<Variant>& args = {});
void putProperty(AutomationObject& object, std::int32_t memberId, const Variant& value);
Variant callMethod(AutomationObject& object, std::int32_t memberId, const std::vector<Variant>& args = {});

// Members by name: the member id is looked up with getIDsOfNames anew at every call, so nothing
// learnt from one call is trusted at the next.
Variant getProperty(AutomationObject& object, std::u16string_view name,
                    const std::vector<Variant>& args = {});
void putProperty(AutomationObject& object, std::u16string_view name, const Variant& value);
Variant callMethod(AutomationObject& object, std::u16string_view name, const std::vector<Variant>& args = {});

}  // namespace orvanta::platform
