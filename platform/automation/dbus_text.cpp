// Text as UTF-16 code units on D-Bus, read and written with sd-bus.
#include "platform/automation/dbus_text.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

#include "platform/locale/utf.h"

namespace orvanta::platform::dbus_text {

int append(sd_bus_message* m, std::u16string_view text) {
  if (text.size() > kMaxUnits) return -EMSGSIZE;
  static_assert(sizeof(char16_t) == sizeof(std::uint16_t));
  // sd-bus wants a valid pointer even for an empty array.
  static const char16_t kNothing = 0;
  return sd_bus_message_append_array(m, kUnitType, text.empty() ? &kNothing : text.data(),
                                     text.size() * sizeof(char16_t));
}

ReadResult read(sd_bus_message* m, std::u16string& text, int* error) {
  char type = 0;
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(m, &type, &contents);
  if (r < 0) {
    if (error != nullptr) *error = r;
    return ReadResult::BusFailure;
  }
  if (r == 0) return ReadResult::NotText;
  if (type == SD_BUS_TYPE_ARRAY && contents != nullptr && std::strcmp(contents, "q") == 0) {
    const void* data = nullptr;
    std::size_t size = 0;
    r = sd_bus_message_read_array(m, kUnitType, &data, &size);
    if (r < 0) {
      if (error != nullptr) *error = r;
      return ReadResult::BusFailure;
    }
    // sd-bus has checked that the array holds whole units.
    text = unitsFromBytes(std::string_view(static_cast<const char*>(data), size)).value_or(std::u16string());
    return ReadResult::Text;
  }
  if (type == SD_BUS_TYPE_STRING) {
    const char* utf8 = nullptr;
    r = sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &utf8);
    if (r < 0) {
      if (error != nullptr) *error = r;
      return ReadResult::BusFailure;
    }
    // sd-bus has checked that the string is UTF-8.
    text = utf8ToUtf16(utf8).text;
    return ReadResult::Text;
  }
  return ReadResult::NotText;
}

std::optional<std::u16string> unitsFromBytes(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string text(bytes.size() / 2, u'\0');
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return text;
}

std::string bytesFromUnits(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

bool fitsDbusString(std::string_view text) {
  const Utf8DecodeResult decoded = utf8ToUtf16(text);
  if (decoded.errorOffset) return false;
  const std::u16string& units = decoded.text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t codePoint = units[i];
    if (codePoint == 0) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < units.size()) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (isNoncharacter(codePoint)) return false;
  }
  return true;
}

std::string toDbusString(std::string_view text) {
  if (fitsDbusString(text)) return std::string(text);
  std::u16string units;
  std::string_view rest = text;
  while (!rest.empty()) {
    const Utf8DecodeResult decoded = utf8ToUtf16(rest);
    units += decoded.text;
    if (!decoded.errorOffset) break;
    units += u'\uFFFD';
    rest.remove_prefix(*decoded.errorOffset + 1);
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t codePoint = units[i];
    const bool pair = codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < units.size();
    if (pair) codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
    if (codePoint == 0 || isNoncharacter(codePoint)) {
      if (pair) units.erase(i + 1, 1);
      units[i] = u'\uFFFD';
    } else if (pair) {
      ++i;
    }
  }
  return utf16ToUtf8(units);
}

}  // namespace orvanta::platform::dbus_text
