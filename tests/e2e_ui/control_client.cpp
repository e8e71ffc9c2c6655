// The control socket's client, with plain POSIX sockets.
#include "tests/e2e_ui/control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace orvanta::e2e {

std::string readLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char c = 0;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
}

std::filesystem::path findXvfb() {
  for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

XvfbDisplay::XvfbDisplay(const std::filesystem::path& executable) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  process_ = ChildProcess(
      {executable.string(), "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
      fds[1]);
  close(fds[1]);
  const std::string number = readLine(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb reported no display");
  display_ = ":" + number;
}

ToolControl::ToolControl(const std::filesystem::path& path, ChildProcess& tool) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && tool.running()) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    close(fd_);
    fd_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (fd_ < 0) throw std::runtime_error("the tool did not open its control socket " + path.string());
  // The socket answers while the main window waits to be placed, before the manual window exists:
  // the tool has started once that window is there.
  while (std::chrono::steady_clock::now() < deadline && tool.running()) {
    if (send("get Form2").rfind("ok", 0) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ToolControl::~ToolControl() {
  if (fd_ >= 0) close(fd_);
}

std::string ToolControl::send(const std::string& command) {
  const std::string line = command + "\n";
  if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "(write failed)";
  const std::string answer = readLine(fd_, std::chrono::seconds(60));
  return answer.empty() ? "(no answer)" : answer;
}

}  // namespace orvanta::e2e
