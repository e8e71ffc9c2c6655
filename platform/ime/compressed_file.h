// The whole text of a compressed data file as Debian ships them (gzip, bzip2).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// The uncompressed bytes of the file, or nothing when it is missing, unreadable or damaged.
std::optional<std::string> readGzipFile(const std::string& path);
// The uncompressed bytes of a gzip file handed to `take` a part at a time, so that a large file is
// never held whole; false when it is missing, unreadable or damaged (after `take` may have seen
// some of it: the caller keeps what it made only on true).
bool readGzipFileInParts(const std::string& path, const std::function<void(std::string_view)>& take);
std::optional<std::string> readBzip2File(const std::string& path);

}  // namespace orvanta::platform
