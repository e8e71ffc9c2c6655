// Starts and stops the tests' own dbus-daemon.
#include "tests/automation/private_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace orvanta::platform::testing {

PrivateBus::PrivateBus() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bus-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder for the private bus");
  }
  folder_ = pattern;
  const auto config = folder_ / "bus.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder_.string()
                        << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    throw std::runtime_error("cannot create a pipe for dbus-daemon");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  const std::string configArgument = "--config-file=" + config.string();
  char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArgument.c_str()),
                  const_cast<char*>("--print-address"), const_cast<char*>("--nofork"), nullptr};
  int spawned = posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    daemon_ = -1;
    throw std::runtime_error("cannot start dbus-daemon");
  }
  // The daemon prints its address on one line once it listens.
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
    address_ += c;
  }
  close(pipeFds[0]);
  if (address_.empty()) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
    throw std::runtime_error("dbus-daemon printed no address");
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  std::error_code ignored;  // a left-over temporary folder is harmless
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace orvanta::platform::testing
