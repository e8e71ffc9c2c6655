// The D-Bus service under the Qt event loop.
#include "host/window/dbus_pump.h"

#include <poll.h>

namespace orvanta::host {

DbusPump::DbusPump(DbusService& service, QObject* parent)
    : QObject(parent),
      service_(service),
      readable_(service.fd(), QSocketNotifier::Read),
      writable_(service.fd(), QSocketNotifier::Write) {
  timeout_.setSingleShot(true);
  service_.setRequestListener([this] { answered_ = true; });
  connect(&readable_, &QSocketNotifier::activated, this, &DbusPump::pump);
  connect(&writable_, &QSocketNotifier::activated, this, &DbusPump::pump);
  connect(&timeout_, &QTimer::timeout, this, &DbusPump::pump);
  // Messages may already wait (the name was just taken): handle them on the loop's first turn.
  QTimer::singleShot(0, this, &DbusPump::pump);
  rearm();
}

void DbusPump::pump() {
  if (lost_) return;
  answered_ = false;
  const bool open = service_.process();
  if (answered_) emit requestsAnswered();
  if (!open) {
    lost_ = true;
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    timeout_.stop();
    emit connectionLost();
    return;
  }
  rearm();
}

void DbusPump::rearm() {
  writable_.setEnabled((service_.pollEvents() & POLLOUT) != 0);
  const int milliseconds = service_.pollTimeoutMs();
  if (milliseconds >= 0) {
    timeout_.start(milliseconds);
  } else {
    timeout_.stop();
  }
}

}  // namespace orvanta::host
