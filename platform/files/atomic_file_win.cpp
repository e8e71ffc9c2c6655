// AtomicFile on Windows: a new file beside the target (_O_EXCL), written, flushed to disk
// (_commit), then moved over the target by MoveFileExW, which replaces an existing file in one
// step. Paths are UTF-16, as Windows names files.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/files/random_name_win.h"
#include "platform/files/system_error_win.h"

namespace orvanta::platform {
AtomicFile::AtomicFile(std::filesystem::path target, TargetPolicy policy) : target_(std::move(target)) {
  (void)policy;  // Windows names hold no device nodes or FIFOs to write through
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(target_, ec))) fail("it is a directory");
  const std::wstring fileName = target_.filename().native();
  if (fileName.empty() || fileName == L"." || fileName == L"..") fail("it is not a file name");
  const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = directory / (L"." + fileName + L"-" + randomSuffix());
    fd_ = ::_wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
      const int error = errno;
      temporary_.clear();
      fail(std::string("cannot create a new file in its folder (") + std::strerror(error) + ")");
    }
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::_wunlink(temporary_.c_str());
    temporary_.clear();
  }
}

void AtomicFile::fail(const std::string& reason) {
  discard();
  throw FileWriteError("ファイル「" + pathToUtf8(target_) + "」を書き込めませんでした。",
                       "cannot write " + pathToUtf8(target_) + ": " + reason);
}

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) fail("the file is already closed");
  while (!bytes.empty()) {
    const unsigned chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<unsigned>(bytes.size());
    const int written = ::_write(fd_, bytes.data(), chunk);
    if (written < 0) fail(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AtomicFile::commit() {
  if (fd_ < 0) fail("the file is already closed");
  // On disk before the move: after a crash the name holds either the old bytes or all the new.
  if (::_commit(fd_) != 0) fail(std::strerror(errno));
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (closed != 0) fail(std::strerror(errno));
  if (!::MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(systemErrorText(::GetLastError()));
  }
  temporary_.clear();
}

// A console program ended by Ctrl+C or Ctrl+Break leaves its temporary beside the target; the
// target itself is never half written, which is what matters.
void removeTemporaryFilesOnSignal() {}

}  // namespace orvanta::platform
