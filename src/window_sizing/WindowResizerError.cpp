#include "window_sizing/WindowResizerError.h"

namespace quendix {

WindowResizerError::WindowResizerError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

WindowResizerError WindowResizerError::windowNotFound(std::uint32_t windowNumber) {
  return {Kind::windowNotFound, "Window with ID " + std::to_string(windowNumber) + " not found"};
}
WindowResizerError WindowResizerError::failedToGetWindowAttribute(const std::string& attribute) {
  return {Kind::failedToGetWindowAttribute, "Failed to get window attribute: " + attribute};
}
WindowResizerError WindowResizerError::failedToSetWindowAttribute(const std::string& attribute) {
  return {Kind::failedToSetWindowAttribute, "Failed to set window attribute: " + attribute};
}
WindowResizerError WindowResizerError::invalidWindowState(const std::string& detail) {
  return {Kind::invalidWindowState, "Invalid window state: " + detail};
}
WindowResizerError WindowResizerError::accessibilityPermissionDenied() {
  return {Kind::accessibilityPermissionDenied,
          "Window control (XTEST and EWMH) is required to resize windows"};
}
WindowResizerError WindowResizerError::screenNotFound() {
  return {Kind::screenNotFound, "No screen found for the window"};
}
WindowResizerError WindowResizerError::windowDidNotResize() {
  return {Kind::windowDidNotResize, "This application did not accept the new window size"};
}
WindowResizerError WindowResizerError::windowIsFullScreen() {
  return {Kind::windowIsFullScreen, "This window is in full screen and could not be resized"};
}

}  // namespace quendix
