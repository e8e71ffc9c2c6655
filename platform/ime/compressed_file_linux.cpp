// Decompressing with zlib and libbzip2.
#include <bzlib.h>
#include <zlib.h>

#include <cstdio>

#include "platform/ime/compressed_file.h"

namespace orvanta::platform {

// Hands the text to `take` in parts of at most 64 KiB, all through one reused buffer, so a view
// given to `take` holds only until it returns.
bool readGzipFileInParts(const std::string& path, const std::function<void(std::string_view)>& take) {
  gzFile file = ::gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  ::gzbuffer(file, 1 << 17);
  std::string chunk(1 << 16, '\0');
  int read = 0;
  while ((read = ::gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    take(std::string_view(chunk.data(), static_cast<std::size_t>(read)));
  }
  // A stream cut short reads as its end; only the close tells (Z_BUF_ERROR).
  const int closed = ::gzclose(file);
  // The loop stops at 0 for the end and at a negative count for an error, so success needs both a
  // clean end and a clean close.
  return read == 0 && closed == Z_OK;
}

std::optional<std::string> readGzipFile(const std::string& path) {
  std::string out;
  if (!readGzipFileInParts(path, [&out](std::string_view part) { out.append(part); })) return std::nullopt;
  return out;
}

std::optional<std::string> readBzip2File(const std::string& path) {
  std::FILE* raw = std::fopen(path.c_str(), "rb");
  if (raw == nullptr) return std::nullopt;
  int error = BZ_OK;
  BZFILE* file = ::BZ2_bzReadOpen(&error, raw, 0, 0, nullptr, 0);
  std::string out;
  char chunk[1 << 16];
  // Reading stops at BZ_STREAM_END or at any error, including a failed open.
  while (error == BZ_OK) {
    const int read = ::BZ2_bzRead(&error, file, chunk, sizeof chunk);
    if (read > 0 && (error == BZ_OK || error == BZ_STREAM_END))
      out.append(chunk, static_cast<std::size_t>(read));
  }
  // Only a stream read through to its end counts; an error drops everything appended so far.
  const bool ok = error == BZ_STREAM_END;
  int ignored = BZ_OK;
  ::BZ2_bzReadClose(&ignored, file);
  // BZ2_bzReadClose leaves the FILE open, so it is closed here after the bzip2 handle.
  std::fclose(raw);
  return ok ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

}  // namespace orvanta::platform
