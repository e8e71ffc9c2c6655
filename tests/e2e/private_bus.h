// End-to-end fixture: a private dbus-daemon and the real orvanta-host on it. The test process
// reaches the bus through DBUS_SESSION_BUS_ADDRESS, set for it alone while the bus lives;
// nothing outside the private bus is touched.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::e2e {

// A child process started without a shell; killed (SIGKILL) and reaped if still running at the end.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
               int stdoutFd = -1);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int signalNumber);
  // Waits for the end; returns the raw wait status.
  int wait();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class PrivateBus {
 public:
  // With `serviceDirectory`, the bus starts services from it on demand.
  explicit PrivateBus(const std::optional<std::filesystem::path>& serviceDirectory = std::nullopt);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  const std::filesystem::path& directory() const { return directory_; }
  // Whether some connection owns `name` on this bus.
  bool hasOwner(const std::string& name);

 private:
  std::filesystem::path directory_;
  std::string address_;
  std::optional<std::string> previousAddress_;
  ChildProcess daemon_;
};

// orvanta-host --headless on the private bus; returns once it owns its name. With
// `addressSpaceLimit` (bytes), the host runs under that limit of virtual memory (ulimit -v), so
// that a request it cannot afford fails quickly and without hurting the machine.
class HostProcess {
 public:
  explicit HostProcess(PrivateBus& bus, std::optional<std::uint64_t> addressSpaceLimit = std::nullopt);
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
};

// The answer of a D-Bus call: the reply, or the error name and message.
struct CallResult {
  sd_bus_message* reply = nullptr;
  std::string errorName;
  std::string errorMessage;
  CallResult() = default;
  CallResult(CallResult&& other) noexcept;
  CallResult& operator=(CallResult&&) = delete;
  ~CallResult();
  bool ok() const { return reply != nullptr; }
};

// A plain sd-bus client on the private bus, for the control interface and for calls that the
// bridge never makes (wrong argument types, unknown members).
class BusClient {
 public:
  explicit BusClient(const PrivateBus& bus);
  ~BusClient();
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  sd_bus* bus() const { return bus_; }
  // Calls `method` of org.orvanta.LayoutHost at /LayoutHost with the given sd-bus signature/arguments.
  template <typename... Args>
  CallResult control(const char* method, const char* signature, Args... args) {
    return call("/LayoutHost", "org.orvanta.LayoutHost", method, signature, args...);
  }
  template <typename... Args>
  CallResult call(const char* path, const char* interface, const char* method, const char* signature,
                  Args... args) {
    CallResult result;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus_, "InDesign.Application", path, interface, method, &error,
                                     &result.reply, signature, args...);
    if (r < 0) {
      result.errorName = error.name != nullptr ? error.name : "errno";
      result.errorMessage = error.message != nullptr ? error.message : std::to_string(-r);
    }
    sd_bus_error_free(&error);
    return result;
  }
  // The JSON of the active document, from Document().
  std::string document();

 private:
  sd_bus* bus_ = nullptr;
};

// The path of the orvanta-host under test and the service directory of the build.
std::filesystem::path hostExecutable();
std::filesystem::path serviceDirectory();

}  // namespace orvanta::e2e
