#include "tests/e2e/automation_invoke.h"

#include "platform/locale/utf.h"

namespace orvanta::e2e {

std::string describeInvoke(BusClient& client, const std::string& path, std::int32_t id, std::uint8_t kind,
                           const std::vector<InvokeArgument>& args, const ShowText& showText) {
  sd_bus_message* m = nullptr;
  sd_bus_message_new_method_call(client.bus(), &m, "InDesign.Application", path.c_str(),
                                 "org.orvanta.Automation", "Invoke");
  sd_bus_message_append(m, "iy", id, kind);
  sd_bus_message_open_container(m, 'a', "v");
  for (const InvokeArgument& arg : args) {
    if (const auto* v = std::get_if<std::int16_t>(&arg)) sd_bus_message_append(m, "v", "n", *v);
    if (const auto* v = std::get_if<std::int32_t>(&arg)) sd_bus_message_append(m, "v", "i", *v);
    if (const auto* v = std::get_if<bool>(&arg)) sd_bus_message_append(m, "v", "b", static_cast<int>(*v));
    if (const auto* v = std::get_if<std::string>(&arg)) sd_bus_message_append(m, "v", "s", v->c_str());
    if (const auto* v = std::get_if<DoubleArgument>(&arg)) sd_bus_message_append(m, "v", "d", v->value);
    if (const auto* v = std::get_if<Units>(&arg)) {
      sd_bus_message_open_container(m, 'v', "aq");
      sd_bus_message_append_array(m, 'q', v->text.data(), v->text.size() * 2);
      sd_bus_message_close_container(m);
    }
  }
  sd_bus_message_close_container(m);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string result;
  // The client's own time-out (BusClient): the test's time limit ends a hung call.
  if (sd_bus_call(client.bus(), m, 0, &error, &reply) < 0) {
    result = error.name != nullptr ? error.name : "(no error name)";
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
    } else if (signature == "aq") {
      const void* units = nullptr;
      std::size_t size = 0;
      sd_bus_message_enter_container(reply, 'v', "aq");
      sd_bus_message_read_array(reply, 'q', &units, &size);
      const std::u16string text(static_cast<const char16_t*>(units), size / 2);
      result += " " + (showText ? showText(text) : platform::utf16ToUtf8(text));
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

}  // namespace orvanta::e2e
