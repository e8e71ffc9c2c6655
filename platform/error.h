// The base of every error that the system reports: a sentence fit for the user (Japanese) and the
// technical detail for the log. Each layer derives its own type from it.
#pragma once

#include <stdexcept>
#include <string>

namespace orvanta {

class Error : public std::runtime_error {
 public:
  // userMessage and detail are UTF-8.
  Error(std::string userMessage, std::string detail)
      : std::runtime_error(detail.empty() ? userMessage : detail),
        userMessage_(std::move(userMessage)),
        detail_(std::move(detail)) {}

  const std::string& userMessage() const noexcept { return userMessage_; }
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string userMessage_;
  std::string detail_;
};

}  // namespace orvanta
