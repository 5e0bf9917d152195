#pragma once

#include <cstdint>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// Why a window could not be resized.
class WindowResizerError : public Error {
 public:
  enum class Kind {
    windowNotFound,
    failedToGetWindowAttribute,
    failedToSetWindowAttribute,
    invalidWindowState,
    accessibilityPermissionDenied,
    screenNotFound,
    windowDidNotResize,
    windowIsFullScreen,
  };

  static WindowResizerError windowNotFound(std::uint32_t windowNumber);
  static WindowResizerError failedToGetWindowAttribute(const std::string& attribute);
  static WindowResizerError failedToSetWindowAttribute(const std::string& attribute);
  static WindowResizerError invalidWindowState(const std::string& detail);
  static WindowResizerError accessibilityPermissionDenied();
  static WindowResizerError screenNotFound();
  static WindowResizerError windowDidNotResize();
  static WindowResizerError windowIsFullScreen();

  Kind kind() const { return kind_; }

 private:
  WindowResizerError(Kind kind, std::string description);
  Kind kind_;
};

}  // namespace quendix
