#include <gtest/gtest.h>

#include "capture/screen/QuendixWindowExclusionHelper.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

std::shared_ptr<CaptureWindow> window(std::uint32_t id) {
  auto w = std::make_shared<CaptureWindow>();
  w->windowID = id;
  w->frame = {0, 0, 100, 100};
  return w;
}

class ExclusionHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    provider.setContent({.displays = {},
                         .windows = {window(10), window(20), window(30), window(40)},
                         .applications = {}});
  }

  // Resolves on a task thread while this (main) thread runs the main queue.
  std::vector<std::uint32_t> resolve(std::vector<std::uint32_t> extra) {
    auto task = Task<std::vector<std::shared_ptr<CaptureWindow>>>::detached(
        [&, extra](std::stop_token) { return helper.resolveExcludedWindows(extra); });
    EXPECT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
    std::vector<std::uint32_t> ids;
    for (const auto& w : task.value()) ids.push_back(w->windowID);
    return ids;
  }

  MainLoop loop;
  test::LogCapture log;
  FakeScreenCaptureProvider provider;
  OwnWindowRegistry registry;
  QuendixWindowExclusionHelper helper{provider, registry};
};

TEST_F(ExclusionHelperTest, NothingToExcludeAsksForNoContent) {
  Subscription hidden = registry.add([] { return 30; }, [] { return false; });
  EXPECT_TRUE(resolve({}).empty());
  EXPECT_EQ(provider.contentRequests(), 0);
}

TEST_F(ExclusionHelperTest, OwnVisibleWindowsAndExtraNumbersAreResolvedOnceInContentOrder) {
  Subscription bar = registry.add([] { return 20; }, [] { return true; });
  Subscription hidden = registry.add([] { return 30; }, [] { return false; });
  Subscription negative = registry.add([] { return -40; }, [] { return true; });
  Subscription huge = registry.add([] { return std::int64_t{1} << 32; }, [] { return true; });

  EXPECT_EQ(resolve({40, 20, 10}), (std::vector<std::uint32_t>{10, 20, 40}));
  EXPECT_EQ(provider.contentRequests(), 1);
  EXPECT_EQ(provider.lastContentRequest(), std::make_pair(false, false));
  EXPECT_EQ(resolve({}), (std::vector<std::uint32_t>{20}))
      << "hidden and out-of-range windows are not added";
  EXPECT_EQ(resolve({30}), (std::vector<std::uint32_t>{20, 30}))
      << "a hidden window passed explicitly is";
  EXPECT_EQ(log.count("could not resolve"), 0u);
}

TEST_F(ExclusionHelperTest, UnknownNumbersAreDroppedWithAWarning) {
  EXPECT_EQ(resolve({99, 10, 77}), (std::vector<std::uint32_t>{10}));
  EXPECT_EQ(log.count({Logger::kWarningLevel,
                       "QuendixWindowExclusionHelper: could not resolve window IDs to leave "
                       "out of the capture: [77, 99]"}),
            1u);
}

TEST_F(ExclusionHelperTest, AFailedContentRequestExcludesNothing) {
  provider.failContentRequests(
      MediaError(MediaError::kCaptureDomain, 11, "The connection to the X display was lost."));
  EXPECT_TRUE(resolve({10}).empty());
  EXPECT_EQ(
      log.count({Logger::kWarningLevel,
                 "QuendixWindowExclusionHelper: failed to resolve windows \u2014 The connection "
                 "to the X display was lost."}),
      1u);
}

TEST_F(ExclusionHelperTest, AnEndedRegistrationIsForgotten) {
  {
    Subscription bar = registry.add([] { return 20; }, [] { return true; });
    EXPECT_EQ(registry.windows().size(), 1u);
  }
  EXPECT_TRUE(registry.windows().empty());
}

}  // namespace
}  // namespace quendix
