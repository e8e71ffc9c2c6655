// A file that is written whole or not at all: the bytes go to a new temporary file beside the
// target, which replaces the target by one rename once every byte is on disk. Until then, and on
// any failure, the target keeps its bytes; a reader never sees half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace orvanta::platform {

// A failure to write a file; the detail reads "cannot write <target>: <reason>".
class FileWriteError : public Error {
 public:
  using Error::Error;
};

// What becomes of a target that is not a regular file.
enum class TargetPolicy {
  // The name is replaced whatever it names: a symbolic link, a FIFO or a device node at the path
  // gives way to the new file, and what a link pointed to is never written. For files at a fixed
  // name in a shared place (the exchange file), where another user may have planted any of these.
  ReplaceName,
  // As ReplaceName, except that a path that names (itself or through links) a character or block
  // device, a FIFO or a socket is written in place, since such a file cannot be replaced and is
  // not meant to be: an output the user names, such as /dev/stdout or /dev/null.
  WriteThroughSpecialFiles,
};

// The new file is created with the mode a new file gets (0666 less the umask); when the target
// is an existing regular file, the new file takes its permission bits (not its owner, extended
// attributes or hard links: the name then stands for a new file). A directory at the path is
// refused before anything is created.
class AtomicFile {
 public:
  // Creates the temporary file (or opens the special file). Throws FileWriteError.
  explicit AtomicFile(std::filesystem::path target, TargetPolicy policy = TargetPolicy::ReplaceName);
  // Removes the temporary file unless commit() has replaced the target with it.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);  // throws FileWriteError
  // Flushes the bytes to disk and renames the temporary file over the target. Throws
  // FileWriteError; the target is then unchanged and the temporary file removed.
  void commit();

  const std::filesystem::path& target() const { return target_; }
  // The temporary file's path; empty when the target is written in place.
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  [[noreturn]] void fail(const std::string& reason);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handlers find the temporary's name
};

// For programs, called once at their start: SIGINT, SIGTERM and SIGHUP first remove the temporary
// files of every AtomicFile not yet committed, then end the process as the signal would have.
void removeTemporaryFilesOnSignal();

}  // namespace orvanta::platform
