// Files on Linux: paths are bytes, taken as UTF-8.
#include "platform/files/files.h"

namespace orvanta::platform {

std::FILE* openFileForWriting(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wb"); }

std::string pathToUtf8(const std::filesystem::path& path) { return path.string(); }

void useBinaryStandardStreams() {}

}  // namespace orvanta::platform
