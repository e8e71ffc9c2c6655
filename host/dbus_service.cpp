// The automation objects and the control interface of the host, served with sd-bus.
#include "host/dbus_service.h"

#include <systemd/sd-bus.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "host/tagged_text_import.h"
#include "platform/locale/utf.h"

namespace orvanta::host {
namespace {

constexpr const char* kAutomationInterface = "org.orvanta.Automation";
constexpr const char* kControlInterface = "org.orvanta.LayoutHost";
constexpr const char* kApplicationPath = "/Application";
constexpr const char* kDocumentsPath = "/Application/Documents";
constexpr const char* kSelectionPath = "/Application/Selection";
constexpr std::string_view kTextPrefix = "/Application/Text/";
constexpr std::string_view kObjectPrefix = "/Application/Object/";
constexpr const char* kControlPath = "/LayoutHost";

constexpr const char* kErrorUnknownName = "org.orvanta.Automation.Error.UnknownName";
constexpr const char* kErrorUnknownMember = "org.orvanta.Automation.Error.UnknownMember";
constexpr const char* kErrorBadArgument = "org.orvanta.Automation.Error.BadArgument";
constexpr const char* kErrorFailed = "org.orvanta.Automation.Error.Failed";
constexpr const char* kErrorBadRequest = "org.orvanta.LayoutHost.Error.BadRequest";
constexpr const char* kErrorRequestFailed = "org.orvanta.LayoutHost.Error.Failed";

constexpr std::uint8_t kMethod = 1, kPropertyGet = 2, kPropertyPut = 4;

// A refusal to send back as a D-Bus error.
struct Refusal {
  const char* name;
  std::string message;
};

std::string hexId(std::int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

std::u16string fromUtf8(const char* text) {
  // sd-bus has checked that strings are valid UTF-8.
  return platform::utf8ToUtf16(text).text;
}

// --- The automation objects -------------------------------------------------------------------

enum class ObjectKind { Application, Documents, Selection, Text, Other };

struct ObjectRef {
  ObjectKind kind;
  TextRange range;        // Text
  SelectedObject object;  // Other
};

struct ObjectPath {
  std::string path;
};
struct Empty {};
using Value = std::variant<Empty, std::int16_t, std::int32_t, bool, std::string, ObjectPath>;

// An argument as it arrived: a value of a type some member takes, or the signature of one no
// member takes.
struct UnsupportedArgument {
  std::string signature;
};
using Argument = std::variant<std::int16_t, std::int32_t, bool, std::string, ObjectPath, UnsupportedArgument>;

std::string textPath(const TextRange& range) {
  return std::string(kTextPrefix) + "d" + std::to_string(range.documentId) + "_" +
         std::to_string(range.start) + "_" + std::to_string(range.length);
}

std::string objectPath(const SelectedObject& object) {
  char* path = nullptr;
  const std::string prefix = std::string(kObjectPrefix) + "d" + std::to_string(object.documentId);
  if (sd_bus_path_encode(prefix.c_str(), platform::utf16ToUtf8(object.typeName).c_str(), &path) < 0) {
    throw std::bad_alloc();
  }
  std::string result(path);
  std::free(path);
  return result;
}

std::optional<std::uint64_t> parseNumber(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<ObjectRef> parseObjectPath(std::string_view path) {
  if (path == kApplicationPath) return ObjectRef{ObjectKind::Application, {}, {}};
  if (path == kDocumentsPath) return ObjectRef{ObjectKind::Documents, {}, {}};
  if (path == kSelectionPath) return ObjectRef{ObjectKind::Selection, {}, {}};
  if (path.starts_with(kTextPrefix)) {
    std::string_view rest = path.substr(kTextPrefix.size());
    if (!rest.starts_with('d')) return std::nullopt;
    rest.remove_prefix(1);
    const std::size_t first = rest.find('_');
    const std::size_t second = first == std::string_view::npos ? first : rest.find('_', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto id = parseNumber(rest.substr(0, first));
    const auto start = parseNumber(rest.substr(first + 1, second - first - 1));
    const auto length = parseNumber(rest.substr(second + 1));
    if (!id || !start || !length) return std::nullopt;
    return ObjectRef{ObjectKind::Text, TextRange{*id, *start, *length}, {}};
  }
  if (path.starts_with(kObjectPrefix)) {
    std::string_view rest = path.substr(kObjectPrefix.size());
    const std::size_t slash = rest.find('/');
    if (!rest.starts_with('d') || slash == std::string_view::npos) return std::nullopt;
    const auto id = parseNumber(rest.substr(1, slash - 1));
    if (!id) return std::nullopt;
    char* typeName = nullptr;
    const std::string prefix(path.substr(0, kObjectPrefix.size() + slash));
    if (sd_bus_path_decode(std::string(path).c_str(), prefix.c_str(), &typeName) <= 0) return std::nullopt;
    SelectedObject object{*id, fromUtf8(typeName)};
    std::free(typeName);
    if (object.typeName.empty()) return std::nullopt;
    return ObjectRef{ObjectKind::Other, {}, std::move(object)};
  }
  return std::nullopt;
}

// The type name as the layout application's type library reports it.
std::string typeNameOf(const ObjectRef& object) {
  switch (object.kind) {
    case ObjectKind::Application:
      return "Application";
    case ObjectKind::Documents:
      return "Documents";
    case ObjectKind::Selection:
      return "Selection";
    case ObjectKind::Text:
      return object.range.length == 0 ? "InsertionPoint" : "Text";
    case ObjectKind::Other:
      return platform::utf16ToUtf8(object.object.typeName);
  }
  return {};
}

struct Member {
  const char* name;
  std::int32_t id;
};

// The members of each kind of object; no other member exists.
std::vector<Member> membersOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Application:
      return {{"Documents", kMemberDocuments}, {"Selection", kMemberSelection}};
    case ObjectKind::Documents:
      return {{"Count", kMemberCount}};
    case ObjectKind::Selection:
      return {{"Count", kMemberCount}, {"Item", kMemberItem}};
    case ObjectKind::Text:
      return {{"TextContents", kMemberTextContents},
              {"Place", kMemberPlace},
              {"RubyFlag", kMemberRubyFlag},
              {"RubyType", kMemberRubyType},
              {"RubyString", kMemberRubyString}};
    case ObjectKind::Other:
      return {};
  }
  return {};
}

// Names are found regardless of letter case, as an automation type library finds them.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const char* kindName(std::uint8_t kind) {
  switch (kind) {
    case kMethod:
      return "called";
    case kPropertyGet:
      return "read";
    case kPropertyPut:
      return "written";
    default:
      return "invoked";
  }
}

std::string argumentTypeName(const Argument& argument) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::int16_t>) return "a 16-bit integer (n)";
        if constexpr (std::is_same_v<T, std::int32_t>) return "a 32-bit integer (i)";
        if constexpr (std::is_same_v<T, bool>) return "a boolean (b)";
        if constexpr (std::is_same_v<T, std::string>) return "a string (s)";
        if constexpr (std::is_same_v<T, ObjectPath>) return "an object (o)";
        if constexpr (std::is_same_v<T, UnsupportedArgument>) return "the D-Bus type " + value.signature;
      },
      argument);
}

class Invocation {
 public:
  Invocation(LayoutHost& host, const ObjectRef& object, std::int32_t id, std::uint8_t kind,
             const std::vector<Argument>& args)
      : host_(host), object_(object), id_(id), kind_(kind), args_(args) {}

  Value run() {
    if (kind_ != kMethod && kind_ != kPropertyGet && kind_ != kPropertyPut &&
        kind_ != (kMethod | kPropertyGet)) {
      throw Refusal{kErrorBadArgument, "invoke kind " + std::to_string(kind_) +
                                           " is none of 1 (method), 2 (property get), 4 (property put)"};
    }
    const Member* member = nullptr;
    const auto members = membersOf(object_.kind);
    for (const Member& candidate : members) {
      if (candidate.id == id_) member = &candidate;
    }
    if (member == nullptr) {
      throw Refusal{kErrorUnknownMember,
                    "member id " + hexId(id_) + " is not a member of " + typeNameOf(object_)};
    }
    name_ = member->name;
    switch (id_) {
      case kMemberDocuments:
        property();
        return ObjectPath{kDocumentsPath};
      case kMemberSelection:
        property();
        return ObjectPath{kSelectionPath};
      case kMemberCount:
        property();
        return static_cast<std::int32_t>(object_.kind == ObjectKind::Documents ? host_.documentCount()
                                                                               : host_.selectionCount());
      case kMemberItem:
        return item();
      case kMemberTextContents:
        property();
        return platform::utf16ToUtf8(host_.textContents(object_.range));
      case kMemberPlace:
        if (!(kind_ & kMethod)) refuseKind();
        host_.place(object_.range, argument<std::string>(0, 1));
        return Empty{};
      case kMemberRubyFlag:
        if (readOrWrite<bool>()) {
          host_.setRubyFlag(object_.range, argument<bool>(0, 1));
          return Empty{};
        }
        return host_.rubyOf(object_.range).flag;
      case kMemberRubyType:
        if (readOrWrite<std::int32_t>()) {
          host_.setRubyType(object_.range, argument<std::int32_t>(0, 1));
          return Empty{};
        }
        return host_.rubyOf(object_.range).type;
      case kMemberRubyString:
        if (readOrWrite<std::string>()) {
          host_.setRubyString(object_.range, fromUtf8(argument<std::string>(0, 1).c_str()));
          return Empty{};
        }
        return platform::utf16ToUtf8(host_.rubyOf(object_.range).string);
    }
    throw Refusal{kErrorUnknownMember,
                  "member id " + hexId(id_) + " is not a member of " + typeNameOf(object_)};
  }

 private:
  [[noreturn]] void refuseKind() const {
    throw Refusal{kErrorUnknownMember,
                  std::string(name_) + " of " + typeNameOf(object_) + " cannot be " + kindName(kind_)};
  }

  void expectArgumentCount(std::size_t count) const {
    if (args_.size() != count) {
      throw Refusal{kErrorBadArgument, std::string(name_) + " takes " + std::to_string(count) + " argument" +
                                           (count == 1 ? "" : "s") + ", not " + std::to_string(args_.size())};
    }
  }

  // A read-only property without arguments.
  void property() const {
    if (!(kind_ & kPropertyGet)) refuseKind();
    expectArgumentCount(0);
  }

  // A read-write property: true when it is written (and then takes one T), false when read.
  template <typename T>
  bool readOrWrite() const {
    if (kind_ == kPropertyPut) return true;
    property();
    return false;
  }

  template <typename T>
  T argument(std::size_t index, std::size_t count) const {
    expectArgumentCount(count);
    if (const T* value = std::get_if<T>(&args_[index])) return *value;
    const char* wanted = std::is_same_v<T, std::int16_t>   ? "a 16-bit integer (n)"
                         : std::is_same_v<T, std::int32_t> ? "a 32-bit integer (i)"
                         : std::is_same_v<T, bool>         ? "a boolean (b)"
                                                           : "a string (s)";
    throw Refusal{kErrorBadArgument, "argument " + std::to_string(index + 1) + " of " + name_ + " must be " +
                                         wanted + ", not " + argumentTypeName(args_[index])};
  }

  Value item() const {
    if (!(kind_ & kPropertyGet)) refuseKind();
    const std::int16_t index = argument<std::int16_t>(0, 1);
    if (index < 1 || static_cast<std::size_t>(index) > host_.selectionCount()) {
      throw Refusal{kErrorFailed, "Item(" + std::to_string(index) + "): the selection holds " +
                                      std::to_string(host_.selectionCount()) + " object(s), numbered from 1"};
    }
    if (const auto* range = std::get_if<TextRange>(&host_.selection())) return ObjectPath{textPath(*range)};
    return ObjectPath{objectPath(std::get<SelectedObject>(host_.selection()))};
  }

  LayoutHost& host_;
  const ObjectRef& object_;
  std::int32_t id_;
  std::uint8_t kind_;
  const std::vector<Argument>& args_;
  const char* name_ = "";
};

std::vector<Argument> readArguments(sd_bus_message* m) {
  std::vector<Argument> args;
  int r = sd_bus_message_enter_container(m, 'a', "v");
  if (r < 0) throw Refusal{kErrorBadArgument, "the arguments are not an array of variants"};
  while ((r = sd_bus_message_at_end(m, false)) == 0) {
    const char* contents = nullptr;
    char type = 0;
    if (sd_bus_message_peek_type(m, &type, &contents) < 0 || type != 'v' || contents == nullptr) {
      throw Refusal{kErrorBadArgument, "an argument that is not a variant"};
    }
    const std::string_view signature(contents);
    if (signature == "n") {
      std::int16_t value = 0;
      r = sd_bus_message_read(m, "v", "n", &value);
      args.emplace_back(value);
    } else if (signature == "i") {
      std::int32_t value = 0;
      r = sd_bus_message_read(m, "v", "i", &value);
      args.emplace_back(value);
    } else if (signature == "b") {
      int value = 0;
      r = sd_bus_message_read(m, "v", "b", &value);
      args.emplace_back(value != 0);
    } else if (signature == "s" || signature == "o") {
      const char* value = nullptr;
      r = sd_bus_message_read(m, "v", contents, &value);
      if (signature == "s") {
        args.emplace_back(std::string(value));
      } else {
        args.emplace_back(ObjectPath{value});
      }
    } else {
      args.emplace_back(UnsupportedArgument{std::string(signature)});
      r = sd_bus_message_skip(m, "v");
    }
    if (r < 0) throw Refusal{kErrorBadArgument, std::string("cannot read an argument: ") + std::strerror(-r)};
  }
  if (r < 0 || sd_bus_message_exit_container(m) < 0) {
    throw Refusal{kErrorBadArgument, "cannot read the arguments"};
  }
  return args;
}

int appendValue(sd_bus_message* reply, const Value& value) {
  return std::visit(
      [reply](const auto& v) -> int {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Empty>) {
          int r = sd_bus_message_open_container(reply, 'v', "av");
          if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
          if (r >= 0) r = sd_bus_message_close_container(reply);
          if (r >= 0) r = sd_bus_message_close_container(reply);
          return r;
        } else if constexpr (std::is_same_v<T, std::int16_t>) {
          return sd_bus_message_append(reply, "v", "n", v);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return sd_bus_message_append(reply, "v", "i", v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return sd_bus_message_append(reply, "v", "b", static_cast<int>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return sd_bus_message_append(reply, "v", "s", v.c_str());
        } else {
          return sd_bus_message_append(reply, "v", "o", v.path.c_str());
        }
      },
      value);
}

int replyRefusal(sd_bus_message* m, const Refusal& refusal) {
  return sd_bus_reply_method_errorf(m, refusal.name, "%s", refusal.message.c_str());
}

// Errors of the model become Refusals with `badRequest` or `failed` as their names.
template <typename Action>
int answer(sd_bus_message* m, const char* badRequest, const char* failed, Action action) {
  try {
    return action();
  } catch (const Refusal& refusal) {
    return replyRefusal(m, refusal);
  } catch (const HostError& error) {
    return replyRefusal(
        m, {error.reason() == HostError::Reason::BadRequest ? badRequest : failed, error.detail()});
  } catch (const TaggedTextError& error) {
    return replyRefusal(m, {failed, error.detail()});
  }
}

}  // namespace

struct DbusService::Impl {
  LayoutHost& host;
  sd_bus* bus = nullptr;
  sd_bus_slot* automationSlot = nullptr;
  sd_bus_slot* controlSlot = nullptr;
  std::function<void()> listener;
  LayoutProvider layoutProvider;

  explicit Impl(LayoutHost& layoutHost) : host(layoutHost) {}
  ~Impl() {
    sd_bus_slot_unref(automationSlot);
    sd_bus_slot_unref(controlSlot);
    if (bus != nullptr) {
      sd_bus_release_name(bus, kBusName);
      sd_bus_flush_close_unref(bus);
    }
  }

  void answered() {
    if (listener) listener();
  }

  static Impl& of(void* userdata) { return *static_cast<Impl*>(userdata); }

  static int findObject(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    if (!parseObjectPath(path)) return 0;
    *found = userdata;
    return 1;
  }

  static int getIDsOfNames(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Impl& self = of(userdata);
    const int result = answer(m, kErrorBadArgument, kErrorFailed, [&]() -> int {
      const char* name = nullptr;
      if (sd_bus_message_read(m, "s", &name) < 0) throw Refusal{kErrorBadArgument, "expected a name"};
      const ObjectRef object = *parseObjectPath(sd_bus_message_get_path(m));
      for (const Member& member : membersOf(object.kind)) {
        if (sameNameIgnoringCase(member.name, name)) return sd_bus_reply_method_return(m, "i", member.id);
      }
      throw Refusal{kErrorUnknownName,
                    "\"" + std::string(name) + "\" is not a member of " + typeNameOf(object)};
    });
    self.answered();
    return result;
  }

  static int invoke(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Impl& self = of(userdata);
    const int result = answer(m, kErrorBadArgument, kErrorFailed, [&]() -> int {
      std::int32_t id = 0;
      std::uint8_t kind = 0;
      if (sd_bus_message_read(m, "iy", &id, &kind) < 0) throw Refusal{kErrorBadArgument, "expected (iyav)"};
      const std::vector<Argument> args = readArguments(m);
      const ObjectRef object = *parseObjectPath(sd_bus_message_get_path(m));
      const Value value = Invocation(self.host, object, id, kind, args).run();
      sd_bus_message* reply = nullptr;
      int r = sd_bus_message_new_method_return(m, &reply);
      if (r >= 0) r = appendValue(reply, value);
      if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
      sd_bus_message_unref(reply);
      return r;
    });
    self.answered();
    return result;
  }

  static int typeName(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Impl& self = of(userdata);
    const int result =
        sd_bus_reply_method_return(m, "s", typeNameOf(*parseObjectPath(sd_bus_message_get_path(m))).c_str());
    self.answered();
    return result;
  }

  // The control interface.
  template <typename Action>
  static int control(sd_bus_message* m, void* userdata, Action action) {
    Impl& self = of(userdata);
    const int result =
        answer(m, kErrorBadRequest, kErrorRequestFailed, [&]() -> int { return action(self.host); });
    self.answered();
    return result;
  }

  static const char* readString(sd_bus_message* m) {
    const char* text = nullptr;
    if (sd_bus_message_read(m, "s", &text) < 0) throw Refusal{kErrorBadRequest, "expected a string"};
    return text;
  }

  static int openText(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      return sd_bus_reply_method_return(m, "i", host.openText(fromUtf8(readString(m))));
    });
  }
  static int openFile(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      return sd_bus_reply_method_return(m, "i", host.openFile(readString(m)));
    });
  }
  static int closeAll(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      host.closeAll();
      return sd_bus_reply_method_return(m, "");
    });
  }
  static int selectText(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      std::int32_t start = 0, length = 0;
      if (sd_bus_message_read(m, "ii", &start, &length) < 0) throw Refusal{kErrorBadRequest, "expected (ii)"};
      host.selectText(start, length);
      return sd_bus_reply_method_return(m, "");
    });
  }
  static int selectObject(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      host.selectObject(fromUtf8(readString(m)));
      return sd_bus_reply_method_return(m, "");
    });
  }
  static int clearSelection(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      host.clearSelection();
      return sd_bus_reply_method_return(m, "");
    });
  }
  static int document(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      return sd_bus_reply_method_return(m, "s", documentJson(host.activeDocument()).c_str());
    });
  }
  static int exportHtmlOf(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return control(m, userdata, [m](LayoutHost& host) {
      return sd_bus_reply_method_return(m, "s", exportHtml(host.activeDocument()).c_str());
    });
  }

  static int layout(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const LayoutProvider& provider = of(userdata).layoutProvider;
    return control(m, userdata, [m, &provider](LayoutHost& host) {
      constexpr std::int32_t kWidestLayout = 100000;
      std::int32_t width = 0;
      if (sd_bus_message_read(m, "i", &width) < 0) throw Refusal{kErrorBadRequest, "expected (i)"};
      if (width < 1 || width > kWidestLayout) {
        throw Refusal{kErrorBadRequest, "Layout(" + std::to_string(width) + "): the width must be 1 to " +
                                            std::to_string(kWidestLayout) + " pixels"};
      }
      if (!provider)
        throw Refusal{kErrorRequestFailed, "this orvanta-host was built without its window's layout"};
      return sd_bus_reply_method_return(m, "s", provider(host.activeDocument(), width).c_str());
    });
  }

  static const sd_bus_vtable* automationVtable() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetIDsOfNames", "s", "i", getIDsOfNames, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Invoke", "iyav", "v", invoke, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("TypeName", "", "s", typeName, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return vtable;
  }

  static const sd_bus_vtable* controlVtable() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("OpenText", "s", "i", openText, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("OpenFile", "s", "i", openFile, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CloseAll", "", "", closeAll, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SelectText", "ii", "", selectText, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SelectObject", "s", "", selectObject, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ClearSelection", "", "", clearSelection, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Document", "", "s", document, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ExportHtml", "", "s", exportHtmlOf, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Layout", "i", "s", layout, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return vtable;
  }
};

namespace {

[[noreturn]] void connectFailed(const std::string& what, int error) {
  throw DbusServiceError("レイアウトホストを D-Bus に登録できませんでした。",
                         what + ": " + std::strerror(-error));
}

}  // namespace

DbusService::DbusService(LayoutHost& host, const std::string& address) : impl_(std::make_unique<Impl>(host)) {
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_user(&impl_->bus);
    if (r < 0) connectFailed("cannot connect to the session bus", r);
  } else {
    r = sd_bus_new(&impl_->bus);
    if (r >= 0) r = sd_bus_set_address(impl_->bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(impl_->bus, 1);
    if (r >= 0) r = sd_bus_start(impl_->bus);
    if (r < 0) connectFailed("cannot connect to the bus at " + address, r);
  }
  r = sd_bus_add_fallback_vtable(impl_->bus, &impl_->automationSlot, kApplicationPath, kAutomationInterface,
                                 Impl::automationVtable(), Impl::findObject, impl_.get());
  if (r < 0) connectFailed("cannot publish the automation objects", r);
  r = sd_bus_add_object_vtable(impl_->bus, &impl_->controlSlot, kControlPath, kControlInterface,
                               Impl::controlVtable(), impl_.get());
  if (r < 0) connectFailed("cannot publish the control interface", r);
  r = sd_bus_request_name(impl_->bus, kBusName, 0);
  if (r == -EEXIST) {
    throw DbusServiceError("別のレイアウトホストがすでに動いています。",
                           std::string("another program already owns the bus name ") + kBusName);
  }
  if (r < 0) connectFailed(std::string("cannot take the bus name ") + kBusName, r);
}

DbusService::~DbusService() = default;

int DbusService::fd() const { return sd_bus_get_fd(impl_->bus); }

short DbusService::pollEvents() const {
  const int events = sd_bus_get_events(impl_->bus);
  return static_cast<short>(events < 0 ? 0 : events);
}

int DbusService::pollTimeoutMs() const {
  std::uint64_t until = 0;
  if (sd_bus_get_timeout(impl_->bus, &until) <= 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowUsec =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  if (until <= nowUsec) return 0;
  return static_cast<int>(std::min<std::uint64_t>((until - nowUsec + 999) / 1000, 60000));
}

bool DbusService::process() {
  while (true) {
    const int r = sd_bus_process(impl_->bus, nullptr);
    if (r < 0) return false;
    if (r == 0) return sd_bus_is_open(impl_->bus) > 0;
  }
}

void DbusService::setRequestListener(std::function<void()> listener) {
  impl_->listener = std::move(listener);
}

void DbusService::setLayoutProvider(LayoutProvider provider) { impl_->layoutProvider = std::move(provider); }

}  // namespace orvanta::host
