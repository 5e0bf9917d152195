#include <gtest/gtest.h>

#include <thread>

#include "platform/screen_capture/CaptureStreamContract.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"

namespace quendix::test {
namespace {

// The fake stream, handed a small picture every few milliseconds while the
// content "changes", as a capture thread would.
class FakeHarness final : public CaptureStreamHarness {
 public:
  ~FakeHarness() override { stopChanging(); }

  std::shared_ptr<CaptureStream> makeStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) override {
    auto stream = provider_.makeStream(ContentFilter::displayExcludingWindows(display_, {}),
                                       std::move(configuration), std::move(delegate));
    fake_ = provider_.streams().back();
    return stream;
  }

  void startChanging() override {
    changing_ = std::jthread([fake = fake_](std::stop_token stop) {
      std::shared_ptr<const PixelBuffer> picture =
          PixelBuffer::make(PixelFormat::nv12VideoRange, 16, 16);
      while (!stop.stop_requested()) {
        fake->deliver(FakeCaptureStream::frame(picture, MediaTime::hostNow()));
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
      }
    });
  }
  void stopChanging() override {
    if (changing_.joinable()) {
      changing_.request_stop();
      changing_.join();
    }
  }

  void endCapturedContent() override {
    fake_->stopBySystem(
        MediaError(MediaError::kCaptureDomain, 21, "The recorded display was disconnected."));
  }

 private:
  FakeScreenCaptureProvider provider_;
  std::shared_ptr<CaptureDisplay> display_ = std::make_shared<CaptureDisplay>();
  std::shared_ptr<FakeCaptureStream> fake_;
  std::jthread changing_;
};

INSTANTIATE_TEST_SUITE_P(Fake, CaptureStreamContract,
                         ::testing::Values(CaptureStreamBackend{
                             "Fake", [] { return std::make_unique<FakeHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quendix::test
