// orvanta-host: the stand-in layout application on the D-Bus session bus. With --headless it runs
// without a window (tests, CI) until SIGTERM or SIGINT, or until the bus goes away.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/dbus_service.h"
#include "host/layout_host.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvanta-host --headless [--address ADDRESS]\n"
    "Plays the layout application on the D-Bus session bus under the name InDesign.Application:\n"
    "automation objects under /Application, the control interface org.orvanta.LayoutHost at\n"
    "/LayoutHost.\n"
    "\n"
    "  --headless         run without a window until SIGTERM or SIGINT\n"
    "  --address ADDRESS  the bus to use instead of the session bus\n"
    "  -h, --help         show this help and exit\n";

int runHeadless(const std::string& address) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    std::fprintf(stderr, "orvanta-host: cannot block signals: %s\n", std::strerror(errno));
    return 1;
  }
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::fprintf(stderr, "orvanta-host: cannot watch signals: %s\n", std::strerror(errno));
    return 1;
  }
  orvanta::host::LayoutHost host;
  int status = 0;
  try {
    orvanta::host::DbusService service(host, address);
    while (true) {
      pollfd fds[2] = {{service.fd(), service.pollEvents(), 0}, {signalFd, POLLIN, 0}};
      if (poll(fds, 2, service.pollTimeoutMs()) < 0 && errno != EINTR) {
        std::fprintf(stderr, "orvanta-host: poll failed: %s\n", std::strerror(errno));
        status = 1;
        break;
      }
      if (fds[1].revents & POLLIN) break;  // SIGTERM or SIGINT: end cleanly
      if (!service.process()) {
        std::fprintf(stderr, "orvanta-host: the bus connection is gone\n");
        status = 1;
        break;
      }
    }
  } catch (const orvanta::Error& error) {
    std::fprintf(stderr, "orvanta-host: %s\n", error.detail().c_str());
    status = 1;
  }
  close(signalFd);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  std::string address;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--address" && i + 1 < argc) {
      address = argv[++i];
    } else {
      std::fprintf(stderr, "orvanta-host: unknown argument %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (!headless) {
    std::fprintf(stderr, "orvanta-host: this build has no window; run it with --headless\n");
    return 2;
  }
  return runHeadless(address);
}
