// The Windows build reads no compressed data files: Debian's data packages are not there.
#include "platform/ime/compressed_file.h"

namespace orvanta::platform {

std::optional<std::string> readGzipFile(const std::string&) { return std::nullopt; }
bool readGzipFileInParts(const std::string&, const std::function<void(std::string_view)>&) { return false; }
std::optional<std::string> readBzip2File(const std::string&) { return std::nullopt; }

}  // namespace orvanta::platform
