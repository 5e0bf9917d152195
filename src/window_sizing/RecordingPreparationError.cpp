#include "window_sizing/RecordingPreparationError.h"

namespace quendix {

RecordingPreparationError::RecordingPreparationError(Kind kind, const std::string& detail)
    : Error(describe(kind, detail)), kind_(kind) {}

std::string RecordingPreparationError::describe(Kind kind, const std::string& detail) {
  switch (kind) {
    case Kind::resizingFailed:
      return "The window couldn\u2019t be resized (" + detail + ").";
    case Kind::permissionDenied:
      return "Quendix doesn\u2019t have the permissions it needs to record.";
    case Kind::windowNotFound:
      return "The window was closed.";
    case Kind::windowFocusFailed:
    case Kind::applicationActivationFailed:
      return "The window manager didn\u2019t bring the window forward.";
    case Kind::invalidWindowState:
      return "The window can\u2019t be used right now.";
  }
  return {};
}

}  // namespace quendix
