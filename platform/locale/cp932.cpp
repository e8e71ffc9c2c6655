// Code page 932 conversion by lookup tables built at compile time from the generated pairs.
#include "platform/locale/cp932.h"

#include <algorithm>
#include <array>

namespace orvanta::platform {
namespace {

struct Cp932Pair {
  std::uint16_t code;
  char16_t codePoint;
};

#include "platform/locale/cp932_table.inc"

constexpr char16_t kNoCharacter = 0xFFFF;  // never the result of a decoding
constexpr char16_t kDefaultCharacter = u'\u30FB';

// Encoding: one entry per BMP code point, 0 where there is no form.
constexpr std::array<std::uint16_t, 0x10000> makeEncodeTable() {
  std::array<std::uint16_t, 0x10000> table{};
  for (const auto& pair : kCp932Encode) table[pair.codePoint] = pair.code;
  return table;
}

// Decoding: one entry per single byte and per two-byte code.
constexpr std::array<char16_t, 0x10000> makeDecodeTable() {
  std::array<char16_t, 0x10000> table{};
  for (auto& entry : table) entry = kNoCharacter;
  for (const auto& pair : kCp932Decode) table[pair.code] = pair.codePoint;
  return table;
}

constexpr auto kEncode = makeEncodeTable();
constexpr auto kDecode = makeDecodeTable();

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Decodes one sequence at `pos`: the character (kNoCharacter when undecodable) and its length.
std::pair<char16_t, std::size_t> decodeAt(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (!isLeadByte(lead)) return {kDecode[lead], 1};
  if (pos + 1 >= bytes.size()) return {kNoCharacter, 1};
  const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
  if (!isTrailByte(trail)) return {kNoCharacter, 1};
  return {kDecode[lead * 256 + trail], 2};
}

}  // namespace

std::uint16_t cp932CodeOf(char16_t unit) noexcept { return kEncode[unit]; }

std::string toCp932(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size(); ++at) {
    at += appendCp932Prefix(out, text.substr(at));
    if (at < text.size()) out.push_back('?');
  }
  return out;
}

std::size_t appendCp932Prefix(std::string& out, std::u16string_view text) {
  // Through a buffer on the stack: the string grows by what was encoded, never more.
  char buffer[1024 + 1];
  std::size_t units = 0;
  while (units < text.size()) {
    char* at = buffer;
    const std::size_t end = std::min(text.size(), units + (sizeof buffer - 1) / 2);
    for (; units < end; ++units) {
      const std::uint16_t code = kEncode[text[units]];
      if (code == 0) break;
      // Both bytes written, the second overwritten by the next character when there is one byte:
      // no branch on the mix of one- and two-byte characters.
      const bool twoBytes = code > 0xFF;
      at[0] = static_cast<char>(twoBytes ? code >> 8 : code);
      at[1] = static_cast<char>(code & 0xFF);
      at += twoBytes ? 2 : 1;
    }
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    if (units < end) break;  // a unit without a form
  }
  return units;
}

std::u16string fromCp932(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto [character, length] = decodeAt(bytes, pos);
    out.push_back(character == kNoCharacter ? kDefaultCharacter : character);
    pos += length;
  }
  return out;
}

Cp932DecodeResult fromCp932Strict(std::string_view bytes) {
  Cp932DecodeResult result;
  result.text.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto [character, length] = decodeAt(bytes, pos);
    if (character == kNoCharacter) {
      result.errorOffset = pos;
      return result;
    }
    result.text.push_back(character);
    pos += length;
  }
  return result;
}

}  // namespace orvanta::platform
