// The conversion list of the input method manager in its two forms: the W form (UTF-16 candidates)
// that ImmGetConversionListW writes, turned into the bytes that ImmGetConversionListA gives for the
// same list (code page 932 candidates). The IMM32 layer asks for the W form and converts, because
// the A form crashes inside Wine while the W form answers cleanly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanta::platform {

// The A form of a W-form CANDIDATELIST: the six header fields as they are (dwSize recomputed),
// then dwOffset[dwCount], then each candidate in code page 932 with its NUL, one after another in
// the order of the offset array, so that each offset points at its own candidate. A unit without a
// code page 932 form becomes "?", as Windows' converter makes it.
//
// The W list is read defensively: a list shorter than its header, an offset array or an offset
// beyond the bytes, or a candidate without its NUL is held to the bytes given (a missing candidate
// is empty, a missing NUL ends it at the end of the bytes). An empty result means no list.
std::vector<std::uint8_t> candidateListWToA(std::span<const std::uint8_t> listW);

}  // namespace orvanta::platform
