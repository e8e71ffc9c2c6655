// Text on the automation transport over D-Bus: the one encoding that the tool's automation client
// and the host's service both use, so that each side sees exactly the text the other sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

typedef struct sd_bus_message sd_bus_message;

namespace orvanta::platform::dbus_text {

// Text travels as an array of UTF-16 code units. A D-Bus string ('s') is UTF-8 without NUL, and
// sd-bus also refuses the noncharacters (U+FFFE, U+FDD0...), so a string cannot carry every text
// a layout application holds; code units carry any text unchanged, NUL and lone surrogate halves
// included. Both ends are on one machine's session bus, which sd-bus marshals in the machine's own
// byte order, so the units are taken as they lie in the message.
inline constexpr char kSignature[] = "aq";
inline constexpr char kUnitType = 'q';

// The limits of one message that sd-bus and the D-Bus protocol set: a message of at most
// 128 MiB, an array of at most 64 MiB.
inline constexpr std::size_t kMessageLimit = std::size_t{128} << 20;
inline constexpr std::size_t kArrayLimit = std::size_t{64} << 20;
// The most units one text argument or result can hold (an array of 64 MiB).
inline constexpr std::size_t kMaxUnits = kArrayLimit / 2;

// Appends `text` as 'aq'. Returns the sd-bus result; -EMSGSIZE when the text is longer than
// kMaxUnits, before anything is appended.
int append(sd_bus_message* m, std::u16string_view text);

// What read() found at the read pointer.
enum class ReadResult {
  Text,        // 'aq', or 's' (UTF-8, as generic D-Bus tools send text)
  NotText,     // a value of another type; nothing was read
  BusFailure,  // sd-bus failed to read the value (its errno in `error`)
};

// Reads text given as 'aq' (exactly) or 's' at the read pointer into `text`.
ReadResult read(sd_bus_message* m, std::u16string& text, int* error = nullptr);

// The decoding under read(), shared with the fuzz target. The bytes of an 'aq' array as they lie
// in the message: nullopt when their count is odd (no whole number of units).
std::optional<std::u16string> unitsFromBytes(std::string_view bytes);
// The bytes of `text` as an 'aq' array holds them.
std::string bytesFromUnits(std::u16string_view text);

// Whether `text` can travel as a D-Bus string ('s') as it is: valid, NUL-free UTF-8 without
// noncharacters. Replies that are strings (documents as JSON, pages as HTML) are checked with it
// before they are sent, so that a reply is never cut or refused by the library.
bool fitsDbusString(std::string_view text);

// `text` made fit for a D-Bus string, for messages that quote names and paths: every byte that is
// not UTF-8, every NUL and every noncharacter becomes U+FFFD.
std::string toDbusString(std::string_view text);

// Whether a code point is one of Unicode's 66 noncharacters (U+FDD0..U+FDEF, U+xxFFFE, U+xxFFFF).
constexpr bool isNoncharacter(char32_t codePoint) {
  return (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

}  // namespace orvanta::platform::dbus_text
