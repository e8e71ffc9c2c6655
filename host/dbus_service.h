// The host on the D-Bus session bus: the automation objects under "/Application" with the
// interface org.orvanta.Automation, and the control interface org.orvanta.LayoutHost at
// "/LayoutHost", under the well-known name "InDesign.Application". A poll()-able descriptor lets
// any event loop (the headless main, a window) drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/layout_host.h"
#include "platform/error.h"

namespace orvanta::host {

inline constexpr const char* kBusName = "InDesign.Application";

// Member ids of the automation objects. docs and sele are the layout application's own; the
// others are four-character codes of our choosing, found by name with GetIDsOfNames.
inline constexpr std::int32_t kMemberDocuments = 0x646F6373;     // 'docs'
inline constexpr std::int32_t kMemberSelection = 0x73656C65;     // 'sele'
inline constexpr std::int32_t kMemberCount = 0x636E7420;         // 'cnt '
inline constexpr std::int32_t kMemberItem = 0x6974656D;          // 'item'
inline constexpr std::int32_t kMemberTextContents = 0x63747874;  // 'ctxt'
inline constexpr std::int32_t kMemberPlace = 0x706C6163;         // 'plac'
inline constexpr std::int32_t kMemberRubyFlag = 0x72627966;      // 'rbyf'
inline constexpr std::int32_t kMemberRubyType = 0x72627974;      // 'rbyt'
inline constexpr std::int32_t kMemberRubyString = 0x72627973;    // 'rbys'

// The bus cannot be reached, or another program already owns the name.
class DbusServiceError : public Error {
 public:
  using Error::Error;
};

class DbusService {
 public:
  // Connects to the bus at `address`, or to the session bus when it is empty, publishes the
  // objects and takes the name. Throws DbusServiceError.
  explicit DbusService(LayoutHost& host, const std::string& address = {});
  ~DbusService();
  DbusService(const DbusService&) = delete;
  DbusService& operator=(const DbusService&) = delete;

  // What to poll: the descriptor, its events, and the time-out in milliseconds (-1: none).
  int fd() const;
  short pollEvents() const;
  int pollTimeoutMs() const;
  // Handles every message waiting on the bus. Returns false when the connection is gone.
  bool process();
  // Called after each request has been answered (a window redraws then).
  void setRequestListener(std::function<void()> listener);
  // What answers Layout(width): the active document laid out `width` pixels wide, as JSON. A host
  // without one (built without its window) refuses Layout as Failed.
  using LayoutProvider = std::function<std::string(const Document& document, int width)>;
  void setLayoutProvider(LayoutProvider provider);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::host
