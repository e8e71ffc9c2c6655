// The reverse-conversion lookup: trimming, the size query and fetch, the header view, the
// candidate bytes and their splitting at NUL characters.
#include "reading/basImm32.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/locale/cp932.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {

namespace {

// The header view: dwSize, dwStyle, dwCount, dwSelection, dwPageStart, dwPageSize, dwOffset[0],
// dwOffset[1]. Only dwCount and dwOffset[0] are used.
constexpr std::size_t kHeaderViewBytes = 32;
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kFirstOffsetAt = 24;

std::uint32_t littleEndian32(const std::array<std::uint8_t, kHeaderViewBytes>& view, std::size_t at) {
  return static_cast<std::uint32_t>(view[at]) | static_cast<std::uint32_t>(view[at + 1]) << 8 |
         static_cast<std::uint32_t>(view[at + 2]) << 16 | static_cast<std::uint32_t>(view[at + 3]) << 24;
}

bool isSpace(char16_t unit) { return unit == u' ' || unit == u'\u3000'; }

// Holds the input context for one lookup and releases it however the lookup ends.
class ContextLease {
 public:
  ContextLease(platform::InputMethodApi& api, platform::WindowHandle imeWindow,
               platform::InputContextHandle context)
      : api_(api), imeWindow_(imeWindow), context_(context) {}
  ~ContextLease() { api_.ImmReleaseContext(imeWindow_, context_); }
  ContextLease(const ContextLease&) = delete;
  ContextLease& operator=(const ContextLease&) = delete;

 private:
  platform::InputMethodApi& api_;
  platform::WindowHandle imeWindow_;
  platform::InputContextHandle context_;
};

}  // namespace

// What one fetch yields: the candidate text (always ended by a NUL of ours) and dwCount.
struct basImm32::ConversionList {
  std::u16string candidateText;
  std::uint32_t count = 0;
};

std::u16string_view trimSpaces(std::u16string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

basImm32::basImm32(platform::InputMethodApi& api, platform::WindowHandle mainWindow)
    : api_(api), mainWindow_(mainWindow) {}

std::optional<basImm32::ConversionList> basImm32::fetchConversionList(std::u16string_view text) {
  const std::u16string_view trimmed = trimSpaces(text);
  if (trimmed.empty()) return std::nullopt;

  const platform::KeyboardLayoutHandle layout = api_.GetKeyboardLayout(api_.currentThreadId());
  const platform::WindowHandle imeWindow = api_.ImmGetDefaultIMEWnd(mainWindow_);
  if (imeWindow == 0) return std::nullopt;
  const platform::InputContextHandle context = api_.ImmGetContext(imeWindow);
  if (context == 0) return std::nullopt;
  const ContextLease lease(api_, imeWindow, context);

  // Characters that code page 932 cannot hold reach the input method as "?".
  const std::string source = platform::toCp932(trimmed);
  std::uint8_t scratch[1] = {0};
  const auto needed = static_cast<std::int32_t>(api_.ImmGetConversionListA(
      layout, context, source.c_str(), scratch, 0, platform::GCL_REVERSECONVERSION));
  if (needed <= 0) return std::nullopt;

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(needed), 0);
  const auto written = static_cast<std::int32_t>(
      api_.ImmGetConversionListA(layout, context, source.c_str(), buffer.data(),
                                 static_cast<std::uint32_t>(needed), platform::GCL_REVERSECONVERSION));

  std::array<std::uint8_t, kHeaderViewBytes> view{};
  api_.RtlMoveMemory(view.data(), buffer.data(), std::min(buffer.size(), kHeaderViewBytes));

  // A header that contradicts the bytes is held to the buffer: the candidate bytes never reach
  // past the buffer's end nor start after the byte count.
  const std::size_t end = std::min(static_cast<std::size_t>(std::max(written, 0)), buffer.size());
  const std::size_t begin = std::min(static_cast<std::size_t>(littleEndian32(view, kFirstOffsetAt)), end);
  std::string candidateBytes(buffer.begin() + static_cast<std::ptrdiff_t>(begin),
                             buffer.begin() + static_cast<std::ptrdiff_t>(end));
  candidateBytes.push_back('\0');

  ConversionList list;
  list.candidateText = platform::fromCp932(candidateBytes);
  list.count = littleEndian32(view, kCountAt);
  return list;
}

std::u16string basImm32::IME_getReading(std::u16string_view text) {
  const auto list = fetchConversionList(text);
  // With dwCount 0, dwOffset[0] names no candidate, so there is no first reading.
  if (!list || list->count == 0) return {};
  return list->candidateText.substr(0, list->candidateText.find(u'\0'));
}

ReadingCandidateList basImm32::IME_getReadingList(std::u16string_view text) {
  auto list = fetchConversionList(text);
  if (!list) return std::nullopt;
  const std::u16string& candidates = list->candidateText;
  const std::size_t ourNul = candidates.size() - 1;
  std::vector<std::u16string> entries;
  std::size_t start = 0;
  for (std::uint32_t n = 0; n < list->count && start < candidates.size(); ++n) {
    const std::size_t nul = candidates.find(u'\0', start);
    // The NUL we appended ends a candidate only when the bytes hold some of its text: entries
    // beyond what the list holds are not invented.
    if (nul == ourNul && nul == start) break;
    entries.push_back(normalizeReading(std::u16string_view(candidates).substr(start, nul - start)));
    start = nul + 1;
  }
  return entries;
}

}  // namespace orvanta::reading
