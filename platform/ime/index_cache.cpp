// Every file of the folder is reached through the folder's own descriptor, so that what was
// checked is what is used: the folder cannot be swapped for another between the check and a write.
#include "platform/ime/index_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace orvanta::platform {
namespace {

// Marks the new files of writers, between the final name and a random part.
constexpr const char* kNewFileMark = ".new-";

// Whether a file or folder is this user's and nobody else may write to it.
bool ownedAndPrivate(const struct stat& st) {
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string randomPart() {
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  char part[17];
  std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(generator()));
  return part;
}

}  // namespace

std::string IndexCache::userFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    return std::string(cache) + "/orvanta";
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::string(home) + "/.cache/orvanta";
  return {};
}

IndexCache::IndexCache(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  ::mkdir(path.c_str(), 0700);  // already there: checked below like one made now
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  struct stat st {};
  if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || !ownedAndPrivate(st)) {
    ::close(folder);
    return;
  }
  folder_ = folder;
  path_ = path;
}

IndexCache::~IndexCache() {
  if (folder_ >= 0) ::close(folder_);
}

std::optional<int> IndexCache::openToRead(const std::string& name) const {
  if (folder_ < 0) return std::nullopt;
  // O_NONBLOCK: opening a FIFO returns at once, and it is refused below.
  const int fd = ::openat(folder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ownedAndPrivate(st)) {
    ::close(fd);
    return std::nullopt;
  }
  return fd;
}

bool IndexCache::writeFile(const std::string& name, const std::function<bool(int fd)>& write) const {
  if (folder_ < 0) return false;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = name + kNewFileMark + randomPart();
    fd = ::openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The lock tells removeLeftovers that a live process writes this file; it ends with the process.
  ::flock(fd, LOCK_EX);
  const bool written = write(fd) && ::renameat(folder_, temporary.c_str(), folder_, name.c_str()) == 0;
  if (!written) ::unlinkat(folder_, temporary.c_str(), 0);
  ::close(fd);
  return written;
}

void IndexCache::removeLeftovers() const {
  if (folder_ < 0) return;
  for (const std::string& name : namesStartingWith("")) {
    if (name.find(kNewFileMark) == std::string::npos) continue;
    const int fd = ::openat(folder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(folder_, name.c_str(), 0);
    }
    ::close(fd);
  }
}

std::vector<std::string> IndexCache::namesStartingWith(const std::string& prefix) const {
  std::vector<std::string> names;
  if (folder_ < 0) return names;
  const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name.starts_with(prefix)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

void IndexCache::remove(const std::string& name) const {
  if (folder_ >= 0) ::unlinkat(folder_, name.c_str(), 0);
}

}  // namespace orvanta::platform
