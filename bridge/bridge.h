// The bridge to the layout application: each operation connects anew, applies the selection rule
// where it acts on selected text, and shows its messages in the bridge message box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/automation/automation_api.h"
#include "platform/error.h"

namespace orvanta::bridge {

enum class RubyStyle { Group, Mono };

// Values of the text's RubyType property ("Jrgr" and "Jrpc" read as four characters).
inline constexpr std::int32_t kRubyTypeGroup = 1249011570, kRubyTypeMono = 1249013859;

class BridgeMessageBox {
 public:
  virtual ~BridgeMessageBox() = default;
  // Modal, one OK button, no icon; returns when the user has closed it.
  virtual void show(std::u16string_view message) = 0;
  // A failure that ended a command: the box shows `message`, the Japanese sentences for the user;
  // `detail` (UTF-8, the technical account for whoever looks into it) stays out of the message and
  // is kept where a person who wants it can find it.
  virtual void showFailure(std::u16string_view message, std::string_view detail) = 0;
};

// A failure of the automation (no application, a refused call, a lost or silent peer, a value of
// the wrong kind). The operation stops at the failing call and makes no later one.
class BridgeError : public orvanta::Error {
 public:
  using Error::Error;
};

struct SelectionText {
  bool selected = false;
  std::u16string text;
};

class Bridge {
 public:
  Bridge(platform::AutomationApi& automation, BridgeMessageBox& messages);

  // The selection rule: the first selected object when a document is open, the selection is not
  // empty and that object's type name is exactly "Text"; otherwise shows the matching message and
  // returns null. The returned object holds its connection until released.
  std::shared_ptr<platform::AutomationObject> ID_getTextSelection();

  // The selected text, unchanged; selected is false (and the text empty) when the rule failed.
  SelectionText ID_getSelectionText();

  // Places the exchange file at myPath (UTF-8) over the selected text.
  void ID_setTagedText(const std::string& myPath);

  // Sets ruby of the given style with the reading on the selected text.
  void ID_setRuby(std::u16string_view reading, RubyStyle style);

  // Removes ruby from the selected text.
  void ID_clearRuby();

  // Shows the type name of the first selected object, whatever it is.
  void ID_getSelectionTypeName();

 private:
  platform::AutomationApi& automation_;
  BridgeMessageBox& messages_;
};

}  // namespace orvanta::bridge
