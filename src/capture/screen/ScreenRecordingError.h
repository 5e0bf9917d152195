#pragma once

#include <exception>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// The one error of the screen-capture layer: capture target and stream
// configuration, encoder settings, the screen and low-resolution recorders.
//
// Creating one writes its text to the log at ERROR level, once, whether or
// not it is thrown further. The message lives only in `debugDescription()`
// (and `what()`, for logs): `errorDescription()` is the generic text of an
// error without a description of its own, so code that shows the message to
// a user must catch this type and read `debugDescription()`.
//
//   throw ScreenRecordingError("Unable to determine target size");
class ScreenRecordingError : public Error {
 public:
  static constexpr const char* kDomain = "quendix::ScreenRecordingError";
  static constexpr long kCode = 1;

  explicit ScreenRecordingError(std::string debugDescription);

  const std::string& debugDescription() const { return debugDescription_; }
  const char* what() const noexcept override { return debugDescription_.c_str(); }

 private:
  std::string debugDescription_;
};

// The text a failure says to a user or a log: a capture error's own
// message (its description is the generic one), else the description.
std::string errorMessage(const std::exception_ptr& error);

}  // namespace quendix
