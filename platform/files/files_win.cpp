// Files on Windows: paths are UTF-16 and opened with the wide calls, so that a folder name outside
// the ANSI code page still works.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include "platform/files/files.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {

std::string pathToUtf8(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  std::u16string units(native.begin(), native.end());
  return utf16ToUtf8(units);
}

namespace {

// A known folder of the user's, or empty.
std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::filesystem::path homeFolder() { return knownFolder(FOLDERID_Profile); }

std::filesystem::path userSettingsFolder() {
  std::filesystem::path roaming = knownFolder(FOLDERID_RoamingAppData);
  if (roaming.empty()) {
    if (const wchar_t* appData = ::_wgetenv(L"APPDATA"); appData != nullptr && *appData != L'\0')
      roaming = appData;
  }
  return roaming.empty() ? roaming : roaming / L"Orvanta";
}

void useBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

}  // namespace orvanta::platform
