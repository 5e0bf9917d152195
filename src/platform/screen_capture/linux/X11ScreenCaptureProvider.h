#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/screen_capture/SystemAudioSource.h"

namespace quendix {

namespace x11 {
class XcbConnection;
}

// Screen capture on an X11 server (see X11CaptureStream for how a stream
// captures). Content, display, pointer and icon queries share one
// connection, made on first use and made again after it broke; every stream
// opens its own.
//
// Needs the MIT-SHM, DAMAGE, XFIXES and RANDR extensions, and Composite for
// window captures and for leaving windows out; every Xorg and Xvfb server
// has them.
class X11ScreenCaptureProvider final : public ScreenCaptureProvider {
 public:
  // `displayName` nothing = $DISPLAY. `audioSource` may be null: streams then
  // deliver no audio even when asked to.
  explicit X11ScreenCaptureProvider(std::optional<std::string> displayName = std::nullopt,
                                    std::shared_ptr<SystemAudioSource> audioSource = nullptr);
  ~X11ScreenCaptureProvider() override;

  ShareableContent shareableContent(bool excludingDesktopWindows,
                                    bool onScreenWindowsOnly) override;
  std::vector<Rect> screenFrames() override;
  std::vector<std::shared_ptr<CaptureDisplay>> displays() override;
  std::optional<Point> pointerLocation() override;
  std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t windowID, int preferredEdge) override;
  std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                            std::weak_ptr<CaptureStreamDelegate> delegate) override;

 private:
  std::shared_ptr<x11::XcbConnection> connection();

  const std::optional<std::string> displayName_;
  const std::shared_ptr<SystemAudioSource> audioSource_;
  std::mutex mutex_;
  std::shared_ptr<x11::XcbConnection> connection_;  // guarded by mutex_
};

}  // namespace quendix
