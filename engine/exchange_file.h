// The exchange file "importTagText.txt": the tagged-text document in code page 932, written in
// the current directory for the layout application to place.
#pragma once

#include <filesystem>
#include <string>

#include "platform/error.h"

namespace orvanta::engine {

inline constexpr const char* kExchangeFileName = "importTagText.txt";

// A failure to write the exchange file: names the path and the reason.
class ExchangeFileError : public Error {
 public:
  using Error::Error;
};

// Writes the document to the exchange file in the current directory (created, or truncated when
// it exists) and returns its full path. No line end follows the document.
std::string saveText(const std::u16string& myTag_Buff);

// Writes the document's exchange-file bytes to `path`; used by saveText and by callers that name
// their own output.
void writeTagText(const std::u16string& myTag_Buff, const std::filesystem::path& path);

}  // namespace orvanta::engine
