// A private dbus-daemon for tests, started in a temporary folder with a configuration that
// activates no services; the process's DBUS_SESSION_BUS_ADDRESS points at it, so nothing outside
// the test's own bus is reached.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace orvanta::platform::testing {

class PrivateBus {
 public:
  PrivateBus();  // starts the daemon and sets DBUS_SESSION_BUS_ADDRESS; throws on failure
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  std::filesystem::path folder_;
  pid_t daemon_ = -1;
  std::string address_;
};

}  // namespace orvanta::platform::testing
