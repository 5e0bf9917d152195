#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"

#include "platform/screen_capture/linux/X11CaptureStream.h"
#include "platform/screen_capture/linux/X11Desktop.h"
#include "platform/screen_capture/linux/XcbConnection.h"

namespace quendix {

X11ScreenCaptureProvider::X11ScreenCaptureProvider(std::optional<std::string> displayName,
                                                   std::shared_ptr<SystemAudioSource> audioSource)
    : displayName_(std::move(displayName)), audioSource_(std::move(audioSource)) {}

X11ScreenCaptureProvider::~X11ScreenCaptureProvider() = default;

std::shared_ptr<x11::XcbConnection> X11ScreenCaptureProvider::connection() {
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->hasError()) {
    connection_ = std::make_shared<x11::XcbConnection>(displayName_);
  }
  return connection_;
}

ShareableContent X11ScreenCaptureProvider::shareableContent(bool excludingDesktopWindows,
                                                            bool onScreenWindowsOnly) {
  auto x = connection();
  ShareableContent content =
      x11::X11Desktop::content(*x, excludingDesktopWindows, onScreenWindowsOnly);
  if (x->hasError()) throw x11::XcbConnection::connectionLost();
  return content;
}

std::vector<Rect> X11ScreenCaptureProvider::screenFrames() {
  std::vector<Rect> frames;
  try {
    auto x = connection();
    for (const auto& d : x11::X11Desktop::displays(*x)) frames.push_back(d->frame);
  } catch (const MediaError&) {
    frames.clear();
  }
  return frames;
}

std::shared_ptr<CaptureStream> X11ScreenCaptureProvider::makeStream(
    ContentFilter filter, StreamConfiguration configuration,
    std::weak_ptr<CaptureStreamDelegate> delegate) {
  if (!filter.display()) {
    throw MediaError(MediaError::kCaptureDomain, 1, "A capture needs a display.",
                     "Choose a display, window or area to record.");
  }
  return std::make_shared<x11::X11CaptureStream>(
      displayName_, std::move(filter), std::move(configuration), std::move(delegate), audioSource_);
}

}  // namespace quendix
