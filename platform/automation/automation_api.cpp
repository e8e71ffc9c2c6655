// The free helpers over AutomationObject: member access by id and by name.
#include "platform/automation/automation_api.h"

namespace orvanta::platform {

std::string_view variantKindName(const Variant& value) {
  static constexpr std::string_view kNames[] = {"empty", "int16", "int32", "bool", "string", "object"};
  static_assert(std::size(kNames) == std::variant_size_v<Variant>);
  return kNames[value.index()];
}

Variant getProperty(AutomationObject& object, std::int32_t memberId, const std::vector<Variant>& args) {
  return object.invoke(memberId, InvokeKind::PropertyGet, args);
}

void putProperty(AutomationObject& object, std::int32_t memberId, const Variant& value) {
  object.invoke(memberId, InvokeKind::PropertyPut, {value});
}

Variant callMethod(AutomationObject& object, std::int32_t memberId, const std::vector<Variant>& args) {
  return object.invoke(memberId, InvokeKind::Method, args);
}

Variant getProperty(AutomationObject& object, std::u16string_view name, const std::vector<Variant>& args) {
  return getProperty(object, object.getIDsOfNames(name), args);
}

void putProperty(AutomationObject& object, std::u16string_view name, const Variant& value) {
  putProperty(object, object.getIDsOfNames(name), value);
}

Variant callMethod(AutomationObject& object, std::u16string_view name, const std::vector<Variant>& args) {
  return callMethod(object, object.getIDsOfNames(name), args);
}

}  // namespace orvanta::platform
