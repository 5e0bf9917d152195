#pragma once

#include <cstdint>
#include <map>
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
  // `displays` answers the content's displays; the pointer is nowhere and
  // windows carry no icon until set.
  void setPointerLocation(std::optional<Point> location);
  void setWindowIcon(std::uint32_t windowID, WindowIcon icon);

  int contentRequests() const;
  // The arguments of the last content request.
  std::optional<std::pair<bool, bool>> lastContentRequest() const;
  std::vector<std::shared_ptr<FakeCaptureStream>> streams() const;

  ShareableContent shareableContent(bool excludingDesktopWindows,
                                    bool onScreenWindowsOnly) override;
  std::vector<Rect> screenFrames() override;
  std::vector<std::shared_ptr<CaptureDisplay>> displays() override;
  std::optional<Point> pointerLocation() override;
  // The icon set for the window, whatever the edge asked for.
  std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t windowID, int preferredEdge) override;
  std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                            std::weak_ptr<CaptureStreamDelegate> delegate) override;

 private:
  mutable std::mutex mutex_;
  ShareableContent content_;
  std::optional<MediaError> contentError_;
  std::vector<Rect> screenFrames_;
  std::optional<Point> pointer_;
  std::map<std::uint32_t, std::shared_ptr<const WindowIcon>> icons_;
  int contentRequests_ = 0;
  std::optional<std::pair<bool, bool>> lastRequest_;
  std::vector<std::shared_ptr<FakeCaptureStream>> streams_;
};

}  // namespace quendix
