// Files on Linux: paths are bytes, taken as UTF-8.
#include "platform/files/files.h"

namespace orvanta::platform {

std::string pathToUtf8(const std::filesystem::path& path) { return path.string(); }

void useBinaryStandardStreams() {}

}  // namespace orvanta::platform
