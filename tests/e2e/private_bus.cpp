// The private bus and the host process of the end-to-end tests.
#include "tests/e2e/private_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvanta::e2e {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("end-to-end fixture: " + what); }

// Waits for `done` for a generous while; the fixture's readiness wait, not a measurement.
template <typename Done>
bool waitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

std::filesystem::path hostExecutable() { return ORVANTA_HOST_EXECUTABLE; }
std::filesystem::path serviceDirectory() { return ORVANTA_HOST_SERVICE_DIR; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnvironment, int stdoutFd) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      if (text.substr(0, text.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) replaced = true;
    }
    if (!replaced) environment.emplace_back(text);
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> args, envp;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  const int r = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) fail("cannot start " + argv[0] + ": " + std::strerror(r));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

void ChildProcess::signal(int signalNumber) {
  if (running()) ::kill(pid_, signalNumber);
}

int ChildProcess::wait() {
  if (!status_ && pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
  }
  return status_.value_or(-1);
}

PrivateBus::PrivateBus(const std::optional<std::filesystem::path>& serviceDirectory) {
  char pattern[] = "/tmp/orvanta-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail(std::string("mkdtemp: ") + std::strerror(errno));
  directory_ = pattern;
  const auto config = directory_ / "bus.conf";
  {
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
        << directory_.string() << "</listen>\n";
    if (serviceDirectory) out << "  <servicedir>" << serviceDirectory->string() << "</servicedir>\n";
    // The limits of a desktop session bus (session.conf), so that a large message meets the same
    // bus here as it does there.
    out << "  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
           "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n"
           "  <limit name=\"max_message_size\">1000000000</limit>\n";
    out << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) fail(std::string("pipe: ") + std::strerror(errno));
  daemon_ = ChildProcess(
      {"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"}, {},
      pipeFds[1]);
  close(pipeFds[1]);
  char buffer[512];
  std::string line;
  ssize_t n = 0;
  while (line.find('\n') == std::string::npos && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (line.find('\n') == std::string::npos) fail("dbus-daemon gave no address");
  address_ = line.substr(0, line.find('\n'));
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = previous;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  if (previousAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  daemon_.signal(SIGTERM);
  daemon_.wait();
  std::error_code ec;
  std::filesystem::remove_all(directory_, ec);
}

bool PrivateBus::hasOwner(const std::string& name) {
  BusClient client(*this);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int owned = 0;
  if (sd_bus_call_method(client.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name.c_str()) >= 0) {
    sd_bus_message_read(reply, "b", &owned);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owned != 0;
}

namespace {

std::vector<std::string> hostCommand(std::optional<std::uint64_t> addressSpaceLimit) {
  if (!addressSpaceLimit) return {hostExecutable().string(), "--headless"};
  return {"/bin/sh", "-c",
          "ulimit -v " + std::to_string(*addressSpaceLimit / 1024) + " && exec \"$0\" --headless",
          hostExecutable().string()};
}

}  // namespace

HostProcess::HostProcess(PrivateBus& bus, std::optional<std::uint64_t> addressSpaceLimit)
    : process_(hostCommand(addressSpaceLimit), {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()}) {
  if (!waitFor([&] { return !process_.running() || bus.hasOwner("InDesign.Application"); }) ||
      !process_.running()) {
    fail("orvanta-host did not take its bus name");
  }
}

CallResult::CallResult(CallResult&& other) noexcept
    : reply(other.reply), errorName(std::move(other.errorName)), errorMessage(std::move(other.errorMessage)) {
  other.reply = nullptr;
}

CallResult::~CallResult() { sd_bus_message_unref(reply); }

BusClient::BusClient(const PrivateBus& bus) {
  int r = sd_bus_new(&bus_);
  if (r >= 0) r = sd_bus_set_address(bus_, bus.address().c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
  // Calls wait as long as the test's own time limit allows: a host under the sanitizers may take
  // minutes over a reply of a hundred megabytes.
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus_, 600'000'000);
  if (r >= 0) r = sd_bus_start(bus_);
  if (r < 0) fail("cannot connect to the private bus: " + std::string(std::strerror(-r)));
}

BusClient::~BusClient() { sd_bus_flush_close_unref(bus_); }

std::string BusClient::document() {
  CallResult result = control("Document", "");
  if (!result.ok()) fail("Document(): " + result.errorMessage);
  const char* json = nullptr;
  sd_bus_message_read(result.reply, "s", &json);
  return json;
}

}  // namespace orvanta::e2e
