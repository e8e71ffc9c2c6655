// The folder of this user's cache where the indexes of the dictionaries are kept. Only what this
// user made is trusted: the folder must be the user's own and writable by nobody else, and so must
// every file read from it. Files are created exclusively and never through a link, and a file that
// is not a regular file is never opened to read, so that a FIFO planted there blocks nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::platform {

class IndexCache {
 public:
  // $XDG_CACHE_HOME/orvanta, else $HOME/.cache/orvanta (absolute paths only); empty when neither is set.
  static std::string userFolder();

  // Opens the folder `path`, creating it (mode 0700, its parents as usual) when it is missing. The
  // cache is unusable when the path is empty, the folder cannot be made, it is not a folder of its
  // own (a link, a file), or it belongs to another user or others may write to it.
  explicit IndexCache(const std::string& path);
  ~IndexCache();
  IndexCache(const IndexCache&) = delete;
  IndexCache& operator=(const IndexCache&) = delete;

  bool usable() const { return folder_ >= 0; }
  const std::string& path() const { return path_; }

  // A descriptor (close-on-exec, to close) of the file `name` opened to read, or nothing: none is
  // there, or it is not a regular file, not this user's, or writable by others.
  std::optional<int> openToRead(const std::string& name) const;

  // Writes the file `name` whole: `write` fills a new file created exclusively beside it (mode
  // 0600, locked while it is written), which then replaces `name` at once. False on any failure,
  // the new file then removed; `name` is as it was.
  bool writeFile(const std::string& name, const std::function<bool(int fd)>& write) const;

  // Removes the new files that writers killed in the middle left behind: those whose lock no
  // process holds.
  void removeLeftovers() const;

  // The names in the folder that start with `prefix`.
  std::vector<std::string> namesStartingWith(const std::string& prefix) const;
  void remove(const std::string& name) const;

 private:
  std::string path_;
  int folder_ = -1;
};

}  // namespace orvanta::platform
