// PrivateFolder on Windows: a new folder in the user's own temporary folder (GetTempPathW, under
// the user's profile, which other users cannot enter), created by CreateDirectoryW, which fails
// rather than open a folder that exists.
#include <windows.h>


#include "platform/files/files.h"
#include "platform/files/private_folder.h"
#include "platform/files/random_name_win.h"

namespace orvanta::platform {
PrivateFolder::PrivateFolder(std::string_view prefix) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) {
    throw FileWriteError(
        "一時フォルダーを作れませんでした。",
        "cannot make a private folder: no temporary folder (error " + std::to_string(::GetLastError()) + ")");
  }
  const std::filesystem::path base(std::wstring(buffer, length));
  const std::wstring stem(prefix.begin(), prefix.end());  // ASCII
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate = base / (stem + L"-" + randomSuffix());
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = std::move(candidate);
      return;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS || attempt >= 100) {
      throw FileWriteError(
          "一時フォルダーを作れませんでした。",
          "cannot make a private folder in " + pathToUtf8(base) + " (error " + std::to_string(error) + ")");
    }
  }
}

std::filesystem::path PrivateFolder::file(std::string_view name) {
  std::filesystem::path path = path_ / std::wstring(name.begin(), name.end());  // ASCII names
  files_.push_back({path, -1});
  return path;
}

PrivateFolder::~PrivateFolder() {
  for (const Owned& file : files_) ::DeleteFileW(file.path.c_str());
  ::RemoveDirectoryW(path_.c_str());
}

}  // namespace orvanta::platform
