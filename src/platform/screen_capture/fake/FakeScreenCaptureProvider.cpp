#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"

namespace quendix {

void FakeScreenCaptureProvider::setContent(ShareableContent content) {
  std::lock_guard lock(mutex_);
  content_ = std::move(content);
}

void FakeScreenCaptureProvider::failContentRequests(std::optional<MediaError> error) {
  std::lock_guard lock(mutex_);
  contentError_ = std::move(error);
}

void FakeScreenCaptureProvider::setScreenFrames(std::vector<Rect> frames) {
  std::lock_guard lock(mutex_);
  screenFrames_ = std::move(frames);
}

void FakeScreenCaptureProvider::setPointerLocation(std::optional<Point> location) {
  std::lock_guard lock(mutex_);
  pointer_ = location;
}

void FakeScreenCaptureProvider::setWindowIcon(std::uint32_t windowID, WindowIcon icon) {
  std::lock_guard lock(mutex_);
  icons_[windowID] = std::make_shared<const WindowIcon>(std::move(icon));
}

int FakeScreenCaptureProvider::contentRequests() const {
  std::lock_guard lock(mutex_);
  return contentRequests_;
}

std::optional<std::pair<bool, bool>> FakeScreenCaptureProvider::lastContentRequest() const {
  std::lock_guard lock(mutex_);
  return lastRequest_;
}

std::vector<std::shared_ptr<FakeCaptureStream>> FakeScreenCaptureProvider::streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

ShareableContent FakeScreenCaptureProvider::shareableContent(bool excludingDesktopWindows,
                                                             bool onScreenWindowsOnly) {
  std::lock_guard lock(mutex_);
  ++contentRequests_;
  lastRequest_ = std::make_pair(excludingDesktopWindows, onScreenWindowsOnly);
  if (contentError_) throw *contentError_;
  return content_;
}

std::vector<Rect> FakeScreenCaptureProvider::screenFrames() {
  std::lock_guard lock(mutex_);
  return screenFrames_;
}

std::vector<std::shared_ptr<CaptureDisplay>> FakeScreenCaptureProvider::displays() {
  std::lock_guard lock(mutex_);
  return content_.displays;
}

std::optional<Point> FakeScreenCaptureProvider::pointerLocation() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

std::shared_ptr<const WindowIcon> FakeScreenCaptureProvider::windowIcon(std::uint32_t windowID,
                                                                        int) {
  std::lock_guard lock(mutex_);
  const auto it = icons_.find(windowID);
  return it == icons_.end() ? nullptr : it->second;
}

std::shared_ptr<CaptureStream> FakeScreenCaptureProvider::makeStream(
    ContentFilter filter, StreamConfiguration configuration,
    std::weak_ptr<CaptureStreamDelegate> delegate) {
  if (!filter.display()) {
    throw MediaError(MediaError::kCaptureDomain, 1, "A capture needs a display.");
  }
  auto stream = std::make_shared<FakeCaptureStream>(std::move(filter), std::move(configuration),
                                                    std::move(delegate));
  std::lock_guard lock(mutex_);
  streams_.push_back(stream);
  return stream;
}

}  // namespace quendix
