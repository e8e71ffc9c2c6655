// Compiling the user's words with mecab-dict-index in a child process: MeCab's compiler ends its
// process on a fault, which must not end ours.
#include "platform/ime/mecab_user_dictionary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files/private_folder.h"
#include "platform/ime/input_method_error.h"

// Handed to posix_spawn below, so that the compiler runs with this process's environment as it
// stands.
extern char** environ;

namespace orvanta::platform {
namespace {

constexpr const char* kCompilerMissing =
    "ユーザー辞書を組み込むためのプログラム (mecab-dict-index) がありません。mecab-utils "
    "を入れてください。";
constexpr const char* kCompileFailed = "ユーザー辞書を組み込めませんでした。";

// The last lines of what the compiler said, on one line, for the message's detail.
std::string lastWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the tail is kept, where the compiler's last words are: of a 1000-byte log, bytes 600 to
  // 999.
  if (said.size() > 400) said = said.substr(said.size() - 400);
  // Line ends become spaces so the detail fits on one line; those of the final line end are then
  // trimmed.
  std::replace(said.begin(), said.end(), '\n', ' ');
  while (!said.empty() && said.back() == ' ') said.pop_back();
  return said;
}

}  // namespace

std::string findDictionaryCompiler() {
  // When the variable is set it alone decides: an empty or non-executable value gives an empty
  // result, with no fall-back to the usual places.
  if (const char* chosen = std::getenv("ORVANTA_MECAB_DICT_INDEX")) {
    return *chosen != '\0' && ::access(chosen, X_OK) == 0 ? std::string(chosen) : std::string();
  }
  std::vector<std::string> candidates;
#ifdef ORVANTA_MECAB_LIBEXECDIR
  candidates.emplace_back(ORVANTA_MECAB_LIBEXECDIR "/mecab-dict-index");
#endif
  candidates.emplace_back("/usr/lib/mecab/mecab-dict-index");
  candidates.emplace_back("/usr/libexec/mecab/mecab-dict-index");
  for (const std::string& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A field without a comma or quote passes as it is; a"b,c becomes "a""b,c".
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

CompiledUserDictionary::CompiledUserDictionary(const std::string& systemDictionaryDir,
                                               const std::vector<DictionaryEntry>& entries) {
  const std::string compiler = findDictionaryCompiler();
  if (compiler.empty()) {
    throw InputMethodError(
        kCompilerMissing,
        "mecab-dict-index not found (install mecab-utils); it compiles the user dictionary");
  }
  // A folder that only this user can enter, under a name nobody can foresee, removed with its files
  // when this object goes or a signal ends the process (the source holds the user's names).
  try {
    // A FileWriteError becomes an InputMethodError, the one error type that callers of
    // setUserWords expect.
    folder_ = std::make_unique<PrivateFolder>("orvanta-words");
  } catch (const FileWriteError& error) {
    throw InputMethodError(kCompileFailed, "cannot make a folder for the user dictionary: " + error.detail());
  }
  file_ = folder_->file("user.dic").string();
  const std::string source = folder_->file("user.csv").string();
  const std::string log = folder_->file("compiler.log").string();
  {
    std::ofstream csv(source, std::ios::binary | std::ios::trunc);
    for (const DictionaryEntry& entry : entries) {
      csv << csvField(entry.surface) << ',' << entry.leftId << ',' << entry.rightId << ',' << entry.cost
          << ',' << entry.feature << '\n';
    }
    csv.close();
    // Checked after close, so that a write that fails only when the buffer is flushed is still
    // caught.
    if (!csv) {
      throw InputMethodError(kCompileFailed, "cannot write the user dictionary's source " + source);
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so the compiler never waits for input; its standard output and
  // standard error both go to the log, private to the user (0600), which lastWords reads on
  // failure.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const char* argv[] = {compiler.c_str(),
                        "-d",
                        systemDictionaryDir.c_str(),
                        "-u",
                        file_.c_str(),
                        "-f",
                        "utf-8",
                        "-t",
                        "utf-8",
                        source.c_str(),
                        nullptr};
  pid_t child = 0;
  // posix_spawn returns an error number rather than setting errno, so strerror below takes
  // `spawned`.
  const int spawned =
      ::posix_spawn(&child, compiler.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) {
    // A signal that interrupts waitpid makes it fail with EINTR: it is asked again until it
    // returns the child's status.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  struct stat compiled {};
  // Failure covers four cases: the spawn failed, the child ended by a signal, it exited non-zero,
  // or it left no compiled file.
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      ::stat(file_.c_str(), &compiled) != 0) {
    const std::string said = spawned != 0 ? std::string(std::strerror(spawned)) : lastWords(log);
    throw InputMethodError(kCompileFailed, compiler + " failed: " + said);
  }
}

// Destroying folder_ removes the folder with the source, the log and the compiled file.
CompiledUserDictionary::~CompiledUserDictionary() = default;

}  // namespace orvanta::platform
