#include <gtest/gtest.h>

#include "platform/screen_capture/CaptureStreamContract.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"

namespace quendix::test {
namespace {

// The X11 stream on a window of a display of the test's own: the window's
// animation is the changing content, closing it ends what is captured.
class X11Harness final : public CaptureStreamHarness {
 public:
  ~X11Harness() override { windows_.stopAnimation(); }

  std::string unavailableReason() const override {
    if (!display_.isRunning()) return "Xvfb and openbox are needed (scripts/install-deps.sh)";
    if (!windows_.isConnected()) return "the test display cannot be reached";
    return {};
  }

  std::shared_ptr<CaptureStream> makeStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) override {
    window_ = windows_.create(100, 100, 320, 240, 0x3060a0);
    const ShareableContent content = provider_.shareableContent(false, false);
    std::shared_ptr<CaptureWindow> target;
    for (const auto& w : content.windows) {
      if (w->windowID == window_) target = w;
    }
    if (!target) throw MediaError(MediaError::kCaptureDomain, 0, "the test window is not listed");
    configuration.sourceRect = target->frame;
    return provider_.makeStream(
        ContentFilter::displayIncludingWindows(content.displays.front(), {target}),
        std::move(configuration), std::move(delegate));
  }

  void startChanging() override { windows_.animate(window_, 320, 240); }
  void stopChanging() override { windows_.stopAnimation(); }

  void endCapturedContent() override {
    windows_.stopAnimation();
    windows_.destroy(window_);
  }

 private:
  PrivateXDisplay display_;
  XTestWindows windows_{display_.name()};
  X11ScreenCaptureProvider provider_{display_.name()};
  xcb_window_t window_ = 0;
};

INSTANTIATE_TEST_SUITE_P(X11, CaptureStreamContract,
                         ::testing::Values(CaptureStreamBackend{
                             "X11", [] { return std::make_unique<X11Harness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quendix::test
