// The test side of orvanta-under-test's control socket: one command line out, one answer line back.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/private_bus.h"

namespace orvanta::e2e {

// Reads one line from `fd`, waiting at most `timeout`; empty when nothing came.
std::string readLine(int fd, std::chrono::milliseconds timeout);

// Where Xvfb is installed; empty when it is not (Debian package xvfb).
std::filesystem::path findXvfb();

// An X server of its own on a free display number, which Xvfb chooses and reports (-displayfd).
// Throws when it reports none within 20 seconds.
class XvfbDisplay {
 public:
  explicit XvfbDisplay(const std::filesystem::path& executable);
  const std::string& display() const { return display_; }

 private:
  ChildProcess process_;
  std::string display_;
};

class ToolControl {
 public:
  // Connects to the socket at `path`, waiting until `tool` opens it and has opened its windows;
  // throws when it ends first or does not open the socket within 30 seconds.
  ToolControl(const std::filesystem::path& path, ChildProcess& tool);
  ~ToolControl();
  ToolControl(const ToolControl&) = delete;
  ToolControl& operator=(const ToolControl&) = delete;

  // The answer to `command`: "ok [value]" or "error ...", or "(no answer)" when the command did
  // not come back (a message box left open, for one).
  std::string send(const std::string& command);

 private:
  int fd_ = -1;
};

}  // namespace orvanta::e2e
