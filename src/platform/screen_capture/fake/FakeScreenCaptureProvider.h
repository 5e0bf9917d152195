#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/screen_capture/fake/FakeCaptureStream.h"

namespace quendix {

// A provider whose content the test sets and whose streams are
// FakeCaptureStreams the test drives. Counts content requests, so a test can
// see that none was made.
//
//   FakeScreenCaptureProvider provider;
//   provider.setContent({.displays = {display}, .windows = {window}});
//   auto stream = provider.makeStream(filter, config, delegate);
//   provider.streams().back()->deliver(...);
//
// Thread-safe.
class FakeScreenCaptureProvider final : public ScreenCaptureProvider {
 public:
  void setContent(ShareableContent content);
  // Content requests throw this error until cleared with nothing.
  void failContentRequests(std::optional<MediaError> error);
  void setScreenFrames(std::vector<Rect> frames);

  int contentRequests() const;
  // The arguments of the last content request.
  std::optional<std::pair<bool, bool>> lastContentRequest() const;
  std::vector<std::shared_ptr<FakeCaptureStream>> streams() const;

  ShareableContent shareableContent(bool excludingDesktopWindows,
                                    bool onScreenWindowsOnly) override;
  std::vector<Rect> screenFrames() override;
  std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                            std::weak_ptr<CaptureStreamDelegate> delegate) override;

 private:
  mutable std::mutex mutex_;
  ShareableContent content_;
  std::optional<MediaError> contentError_;
  std::vector<Rect> screenFrames_;
  int contentRequests_ = 0;
  std::optional<std::pair<bool, bool>> lastRequest_;
  std::vector<std::shared_ptr<FakeCaptureStream>> streams_;
};

}  // namespace quendix
