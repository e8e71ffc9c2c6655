// The web browser seam of the About window: a new browser request per link click, told to show
// one location in a new visible window.
#pragma once

#include <memory>
#include <string_view>

#include "platform/error.h"

namespace orvanta::platform {

// One request to the desktop's browser. It is made first, then navigated, then made visible;
// nothing is shown before setVisible(true). Dropping the request never closes the browser window.
class BrowserRequest {
 public:
  virtual ~BrowserRequest() = default;
  virtual void navigate(std::u16string_view location) = 0;
  virtual void setVisible(bool visible) = 0;
};

class BrowserApi {
 public:
  virtual ~BrowserApi() = default;
  // A new request, not yet navigated and not visible.
  virtual std::shared_ptr<BrowserRequest> createRequest() = 0;
  // The three steps at once: a new request, navigated to `location`, made visible.
  virtual void openInNewWindow(std::u16string_view location) = 0;
};

// The browser could not be started or refused the location.
class BrowserError : public orvanta::Error {
 public:
  using Error::Error;
};

// The desktop's URL handler (xdg-open), started directly without a shell. Each visible request
// starts it once; the program never waits for the browser and never closes it.
std::unique_ptr<BrowserApi> createDesktopBrowser();

}  // namespace orvanta::platform
