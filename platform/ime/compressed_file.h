// The whole text of a compressed data file as Debian ships them (gzip, bzip2).
#pragma once

#include <optional>
#include <string>

namespace orvanta::platform {

// The uncompressed bytes of the file, or nothing when it is missing, unreadable or damaged.
std::optional<std::string> readGzipFile(const std::string& path);
std::optional<std::string> readBzip2File(const std::string& path);

}  // namespace orvanta::platform
