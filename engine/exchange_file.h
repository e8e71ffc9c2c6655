// The exchange file "importTagText.txt": the tagged-text document in code page 932, written in
// the current directory for the layout application to place.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

// The path saveText writes: the exchange file in the current directory.
std::filesystem::path exchangeFilePath();

// Writes exchange-file bytes piece by piece, for a long text that is scanned and encoded a piece
// at a time: only one piece need be held. The file is created, or truncated when it exists, by the
// constructor; every failure is an ExchangeFileError naming the path and the reason.
class ExchangeFileWriter {
 public:
  explicit ExchangeFileWriter(const std::filesystem::path& path);
  ~ExchangeFileWriter();  // closes a file that close() did not, without reporting
  ExchangeFileWriter(const ExchangeFileWriter&) = delete;
  ExchangeFileWriter& operator=(const ExchangeFileWriter&) = delete;

  void append(std::string_view bytes);  // bytes as encodeTagText gives them
  void close();                         // flushes and closes: the write is complete only then

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

}  // namespace orvanta::engine
