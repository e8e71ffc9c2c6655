// Code page 932 (Shift-JIS with the Windows extensions), converted by a table of our own that
// gives the same results as Windows' converter, on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// Code of one UTF-16 unit in code page 932: the byte (0x01-0xFF) or lead * 256 + trail.
// 0 means the unit has no form (Windows encodes no U+0000, no surrogate half, and no best fit).
std::uint16_t cp932CodeOf(char16_t unit) noexcept;

inline bool hasCp932Form(char16_t unit) noexcept { return cp932CodeOf(unit) != 0; }

// UTF-16 to code page 932; a unit without a form becomes "?" (Windows' default character).
std::string toCp932(std::u16string_view text);

// Appends the code page 932 bytes of the longest start of `text` whose units all have a form, and
// returns its length in units: a whole document is encoded in one tight loop, stopping only where
// a unit needs another form.
std::size_t appendCp932Prefix(std::string& out, std::u16string_view text);

// Appends the code page 932 bytes of `code` (as returned by cp932CodeOf) to `out`.
inline void appendCp932Code(std::string& out, std::uint16_t code) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// Code page 932 to UTF-16. A byte sequence that Windows does not decode becomes U+30FB
// (Windows' default character for this code page): an undefined pair of lead and trail byte is
// one such character, a lead byte without a valid trail byte is one and the byte after it is
// decoded anew.
std::u16string fromCp932(std::string_view bytes);

// As fromCp932, but stops at the first sequence that does not decode and reports its offset.
struct Cp932DecodeResult {
  std::u16string text;
  std::optional<std::size_t> errorOffset;  // set when the bytes do not decode
};
Cp932DecodeResult fromCp932Strict(std::string_view bytes);

}  // namespace orvanta::platform
