// The controls of the About window that its logic reads.
#pragma once

#include <string>

namespace orvanta::ui {

class AboutFormView {
 public:
  virtual ~AboutFormView() = default;
  // Label4: the home page's location, also the link's target.
  virtual std::u16string label4Caption() const = 0;
};

}  // namespace orvanta::ui
