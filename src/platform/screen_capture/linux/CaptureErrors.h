#pragma once

#include <optional>
#include <string>

#include "platform/media/MediaError.h"

namespace quendix::x11 {

// Codes of the X11 capture's errors (capture domain).
enum ErrorCode : long {
  kUnsupported = 20,
  kDisplayGone = 21,
  kWindowClosed = 22,
  kNotRunning = 23,
  kGrabFailed = 24,
};

inline MediaError captureError(long code, std::string text,
                               std::optional<std::string> recovery = std::nullopt) {
  return MediaError(MediaError::kCaptureDomain, code, std::move(text), std::move(recovery));
}

}  // namespace quendix::x11
