// Files on Windows: paths are UTF-16 and opened with the wide calls, so that a folder name outside
// the ANSI code page still works.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform/files/files.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

std::string pathToUtf8(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  std::u16string units(native.begin(), native.end());
  return utf16ToUtf8(units);
}

void useBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

}  // namespace orvanta::platform
