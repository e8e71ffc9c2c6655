// The desktop browser through xdg-open, started with fork and exec: no shell ever sees the
// location, so no character of it can be taken as a command.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/browser/browser_api.h"
#include "platform/locale/utf.h"

namespace orvanta::platform {
namespace {

constexpr const char* kUrlHandler = "xdg-open";

[[noreturn]] void failToStart(const std::string& location, const std::string& reason) {
  throw BrowserError(
      "ウェブブラウザーを起動できませんでした。xdg-open(xdg-utils)"
      "と既定のブラウザーが設定されているか確認してください。",
      "cannot open " + location + " with " + kUrlHandler + ": " + reason);
}

// The handler's full path, found before forking: between fork and exec only async-signal-safe
// calls may run, and a PATH search allocates.
std::string findUrlHandler() {
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string directory = end > start ? directories.substr(start, end - start) : std::string(".");
    const std::string candidate = directory + "/" + kUrlHandler;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Starts the handler as a grandchild that nobody waits for, so no zombie remains whatever the
// browser does; a close-on-exec pipe carries the exec failure, if any, back to the caller.
void startDetached(const std::string& location) {
  const std::string program = findUrlHandler();
  if (program.empty()) failToStart(location, "not found in PATH");

  std::string argument0 = kUrlHandler;
  std::string argument1 = location;
  char* const argv[] = {argument0.data(), argument1.data(), nullptr};

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) failToStart(location, std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    failToStart(location, std::strerror(error));
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int error = errno;
        [[maybe_unused]] auto ignored = ::write(pipeEnds[1], &error, sizeof error);
      }
      ::_exit(0);
    }
    ::setsid();
    ::execv(program.c_str(), argv);
    const int error = errno;
    [[maybe_unused]] auto ignored = ::write(pipeEnds[1], &error, sizeof error);
    ::_exit(127);
  }

  ::close(pipeEnds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int childError = 0;
  ssize_t got;
  do {
    got = ::read(pipeEnds[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  ::close(pipeEnds[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) failToStart(location, std::strerror(childError));
}

class DesktopBrowserRequest final : public BrowserRequest {
 public:
  void navigate(std::u16string_view location) override { location_ = utf16ToUtf8(location); }

  void setVisible(bool visible) override {
    if (!visible || shown_) return;
    if (location_.empty()) failToStart(location_, "no location to show");
    startDetached(location_);
    shown_ = true;
  }

 private:
  std::string location_;
  bool shown_ = false;
};

class DesktopBrowser final : public BrowserApi {
 public:
  std::shared_ptr<BrowserRequest> createRequest() override {
    return std::make_shared<DesktopBrowserRequest>();
  }

  void openInNewWindow(std::u16string_view location) override {
    const auto request = createRequest();
    request->navigate(location);
    request->setVisible(true);
  }
};

}  // namespace

std::unique_ptr<BrowserApi> createDesktopBrowser() { return std::make_unique<DesktopBrowser>(); }

}  // namespace orvanta::platform
