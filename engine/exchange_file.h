// The exchange file "importTagText.txt": the tagged-text document in code page 932, written in
// the current directory for the layout application to place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/files/atomic_file.h"

namespace orvanta::engine {

inline constexpr const char* kExchangeFileName = "importTagText.txt";

// A failure to write the exchange file: names the path and the reason.
class ExchangeFileError : public Error {
 public:
  using Error::Error;
};

// Writes the document to the exchange file in the current directory and returns its full path. No
// line end follows the document. The file is replaced whole (written beside it, then renamed over
// it): on any failure the previous exchange file keeps its bytes, and whatever stands at the name
// (a link another user planted in a shared folder, a FIFO) is replaced, never written through.

std::string saveText(const std::u16string& myTag_Buff);

// Writes the document's exchange-file bytes to `path`, replacing it whole; for callers that name
// their own output. A path that names a device, FIFO or socket (/dev/stdout) is written in place.
void writeTagText(const std::u16string& myTag_Buff, const std::filesystem::path& path);

// The path saveText writes: the exchange file in the current directory.
std::filesystem::path exchangeFilePath();

// Writes exchange-file bytes piece by piece, for a long text that is scanned and encoded a piece
// at a time: only one piece need be held. The bytes go to a temporary file beside `path`, which
// replaces `path` only in close(): until then, and after any failure, `path` keeps its bytes. Every
// failure is an ExchangeFileError naming the path and the reason.
class ExchangeFileWriter {
 public:
  explicit ExchangeFileWriter(const std::filesystem::path& path,
                              platform::TargetPolicy policy = platform::TargetPolicy::ReplaceName);
  ~ExchangeFileWriter();  // removes the temporary file when close() has not replaced the target
  ExchangeFileWriter(const ExchangeFileWriter&) = delete;
  ExchangeFileWriter& operator=(const ExchangeFileWriter&) = delete;

  void append(std::string_view bytes);  // bytes as encodeTagText gives them
  void close();                         // flushes and replaces the target: the write is complete only then

 private:
  std::filesystem::path path_;
  std::optional<platform::AtomicFile> file_;
};

}  // namespace orvanta::engine
