// The control object "Orvanta.LayoutHost" of orvanta-host.exe, as the tests drive it: a document
// to open, a selection to set, and the document with its ruby read back as JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation_api.h"

namespace orvanta {

// The control object of the running orvanta-host.exe, or of one that COM starts for it; a host
// started by COM ends when the last of its objects has been released. COM must be initialised on
// the calling thread.
class HostControl {
 public:
  HostControl();

  void openText(const std::u16string& text);
  void selectText(std::int32_t start, std::int32_t length);
  void selectObject(const std::u16string& typeName);
  void closeAll();
  // The document's text and ruby runs, as JSON in UTF-8.
  std::string document();
  unsigned long processId();
  platform::AutomationObject& object() { return *object_; }

 private:
  platform::Variant call(std::u16string_view name, const std::vector<platform::Variant>& args);
  std::shared_ptr<platform::AutomationObject> object_;
};

}  // namespace orvanta
