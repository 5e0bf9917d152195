#include <gtest/gtest.h>

#include "capture/screen/DisplayConfiguration.h"
#include "capture/screen/ScreenRecordingError.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/StallBudget.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

std::shared_ptr<CaptureDisplay> display(std::uint32_t id, Rect frame) {
  auto d = std::make_shared<CaptureDisplay>();
  d->displayID = id;
  d->frame = frame;
  return d;
}

std::shared_ptr<CaptureWindow> window(std::uint32_t id, Rect frame,
                                      std::optional<std::string> title = "Editor",
                                      CaptureWindow::Role role = CaptureWindow::Role::normal) {
  auto w = std::make_shared<CaptureWindow>();
  w->windowID = id;
  w->frame = frame;
  w->title = std::move(title);
  w->role = role;
  w->isOnScreen = true;
  return w;
}

// Expects `f` to throw a ScreenRecordingError with exactly `text`.
template <typename F>
void expectScreenError(F&& f, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "expected: " << text;
  } catch (const ScreenRecordingError& e) {
    EXPECT_EQ(e.debugDescription(), text);
  }
}

class DisplayConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    provider.setScreenFrames({primary->frame, side->frame});
    provider.setContent({.displays = {primary, side}, .windows = {}, .applications = {}});
  }

  test::LogCapture log;
  FakeScreenCaptureProvider provider;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  DisplayConfiguration config{provider, *defaults};
  std::shared_ptr<CaptureDisplay> primary = display(1, {0, 0, 1920, 1080});
  std::shared_ptr<CaptureDisplay> side = display(2, {1920, 0, 1280, 1024});
};

TEST_F(DisplayConfigurationTest, GeometryFollowsTheKindOfTarget) {
  struct Case {
    const char* name;
    std::shared_ptr<CaptureWindow> window;
    std::optional<Rect> custom, override, region;
    bool onSide;
    int scale;
    Rect sourceRect;  // in the display's coordinates
    Rect recorded;    // global
    int outWidth, outHeight;
    ViewportDimensions viewport;
  };
  const Case cases[] = {
      {"whole display",
       nullptr,
       {},
       {},
       {},
       false,
       1,
       {0, 0, 1920, 1080},
       {0, 0, 1920, 1080},
       1920,
       1080,
       {1920, 1080, 1}},
      {"odd display at scale 2",
       nullptr,
       {},
       {},
       {},
       true,
       2,
       {0, 0, 1280, 1024},
       {1920, 0, 1280, 1024},
       2560,
       2048,
       {1280, 1024, 2}},
      {"window 1365x767 at scale 2",
       window(7, {1930, 10, 1365, 767}),
       {},
       {},
       {},
       true,
       2,
       {10, 10, 1364, 766},
       {1930, 10, 1364, 766},
       2728,
       1532,
       {1364, 766, 2}},
      {"window frame override",
       window(7, {0, 0, 10, 10}),
       {},
       Rect{100, 50, 801, 601},
       {},
       false,
       1,
       {100, 50, 800, 600},
       {100, 50, 800, 600},
       800,
       600,
       {800, 600, 1}},
      {"area clipped to the display",
       nullptr,
       {},
       {},
       Rect{1800, 1000, 400, 300},
       false,
       1,
       {1800, 1000, 120, 80},
       {1800, 1000, 120, 80},
       120,
       80,
       {120, 80, 1}},
      {"area overlapping by less than 2 points is used as given",
       nullptr,
       {},
       {},
       Rect{1919, 500, 301, 100},
       false,
       1,
       {1919, 500, 300, 100},
       {1919, 500, 300, 100},
       300,
       100,
       {300, 100, 1}},
      {"fractional area width",
       nullptr,
       {},
       {},
       Rect{10, 20, 101.5, 50},
       false,
       1,
       {10, 20, 100, 50},
       {10, 20, 100, 50},
       100,
       50,
       {100, 50, 1}},
      {"area on a display to the right",
       nullptr,
       {},
       {},
       Rect{2000, 100, 640, 480},
       true,
       1,
       {80, 100, 640, 480},
       {2000, 100, 640, 480},
       640,
       480,
       {640, 480, 1}},
      {"custom frame on the primary screen",
       nullptr,
       Rect{5, 5, 333, 333},
       {},
       {},
       false,
       1,
       {0, 0, 1920, 1080},
       {0, 0, 1920, 1080},
       1920,
       1080,
       {1920, 1080, 1}},
      {"custom frame on another display",
       nullptr,
       Rect{5, 5, 333, 221},
       {},
       {},
       true,
       2,
       {0, 0, 332, 220},
       {1920, 0, 332, 220},
       664,
       440,
       {332, 220, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = c.onSide ? side : primary;
    StreamSetup s = config.configureStream({100, 100}, c.window, c.custom, c.override, c.region,
                                           target, c.scale, false);
    EXPECT_EQ(s.configuration.sourceRect, c.sourceRect);
    EXPECT_EQ(s.sourceRect, c.recorded);
    EXPECT_EQ(s.configuration.width, c.outWidth);
    EXPECT_EQ(s.configuration.height, c.outHeight);
    EXPECT_EQ(s.viewport, c.viewport);
  }
}

TEST_F(DisplayConfigurationTest, TheStreamDeliversChangesOnlyUpTo60FramesASecond) {
  StreamSetup s = config.configureStream({1920.7, 1080.2}, nullptr, {}, {}, {}, primary, 1, true);
  EXPECT_EQ(s.configuration.minimumFrameInterval, MediaTime::make(1, 60));
  // Beside the pictures the recording keeps at rest, one on its way to the
  // encoder leaves the next slot its picture; an encoder further behind gets
  // the stall budget's spaced pictures, eight pictures in all at 1080p.
  const StallBudget budget(s.configuration.queueDepth, 1.0 / 60,
                           StallBudget::pictureBytes(PixelFormat::nv12VideoRange, 1920, 1080));
  const auto atRest = std::size_t(DisplayConfiguration::kPicturesAtRest);
  EXPECT_TRUE(budget.admits(atRest, 1));
  EXPECT_FALSE(budget.admits(atRest + 1, 1));
  EXPECT_EQ(budget.capacity(), 8u);
  EXPECT_EQ(s.configuration.pixelFormat, PixelFormat::nv12VideoRange);
  EXPECT_FALSE(s.configuration.showsCursor);
  EXPECT_TRUE(s.configuration.capturesAudio);
  EXPECT_TRUE(s.configuration.excludesCurrentProcessAudio);
  EXPECT_EQ(s.configuration.sampleRate, 48000);
  EXPECT_EQ(s.configuration.channelCount, 2);
  EXPECT_TRUE(s.configuration.ignoreShadowsSingleWindow);
  EXPECT_EQ(log.count("System audio capture enabled on screen stream (48 kHz stereo)"), 1u);
  EXPECT_EQ(log.count("Stream configured: 1920x1080 @ up to 60 FPS (VFR)"), 1u);

  StreamSetup quiet = config.configureStream({640, 480}, nullptr, {}, {}, {}, primary, 1, false);
  EXPECT_FALSE(quiet.configuration.capturesAudio);
  EXPECT_EQ(log.count("System audio capture enabled"), 1u);
}

TEST_F(DisplayConfigurationTest, OutputSizesAreEvenAndAtLeastTwo) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {2729, 2728}, {1, 2}, {0, 2}, {-3, 2}, {4, 4}};
  for (auto [in, out] : cases) {
    StreamConfiguration c;
    DisplayConfiguration::applyOutputSize(c, in, in);
    EXPECT_EQ(c.width, out) << in;
    EXPECT_EQ(c.height, out) << in;
  }
}

TEST_F(DisplayConfigurationTest, FailuresCarryTheirTexts) {
  provider.setContent(
      {.displays = {primary, display(9, {0, 0, 0, 0})}, .windows = {}, .applications = {}});
  expectScreenError([&] { config.findDisplay(42); }, "Display with ID 42 not found");
  expectScreenError([&] { config.findDisplay(9); }, "Display 9 has invalid dimensions: 0.0x0.0");
  EXPECT_EQ(config.findDisplay(1), primary);

  expectScreenError([&] { config.determineTargetSize(nullptr, nullptr); },
                    "Unable to determine target size");
  expectScreenError(
      [&] {
        config.determineTargetSize(window(3, {0, 0, 0, 0}), primary);
      },
      "Invalid window size: 0.0x0.0. The window may be minimized or hidden. Please "
      "ensure it's visible and try again.");
  expectScreenError(
      [&] {
        config.determineTargetSize(nullptr, display(5, {0, 0, 1920, -1}));
      },
      "Invalid display size: 1920.0x-1.0. The display may be minimized or hidden. "
      "Please ensure it's visible and try again.");
  EXPECT_EQ(config.determineTargetSize(window(3, {5, 5, 800.5, 600}), primary), (Size{800.5, 600}));
  EXPECT_EQ(config.determineTargetSize(nullptr, primary), (Size{1920, 1080}));

  expectScreenError(
      [&] {
        config.configureStream({1, 1}, nullptr, {}, {}, {}, nullptr, 1, false);
      },
      "Unable to determine sourceRect for configuration");
  provider.setScreenFrames({});
  expectScreenError(
      [&] {
        config.configureStream({1, 1}, nullptr, {}, {}, {}, primary, 1, false);
      },
      "Unable to get primary screen");
}

TEST_F(DisplayConfigurationTest, TheWindowIsRefreshedFromFreshContent) {
  EXPECT_EQ(config.getUpdatedWindow(nullptr), nullptr);
  EXPECT_EQ(provider.contentRequests(), 0) << "no window, no content request";

  auto moved = window(7, {50, 60, 700, 500});
  auto minimised = window(8, {0, 0, 0, 0});
  provider.setContent({.displays = {primary}, .windows = {moved, minimised}, .applications = {}});
  EXPECT_EQ(config.getUpdatedWindow(window(7, {0, 0, 10, 10})), moved);
  EXPECT_EQ(provider.lastContentRequest(), std::make_pair(false, false))
      << "all windows are asked for";
  EXPECT_EQ(config.getUpdatedWindow(window(99, {0, 0, 10, 10})), nullptr);
  EXPECT_EQ(config.getUpdatedWindow(window(8, {0, 0, 10, 10})), minimised);
  EXPECT_EQ(log.count({Logger::kWarningLevel, "Updated window has invalid frame: 0.0x0.0"}), 1u);

  provider.failContentRequests(MediaError(MediaError::kCaptureDomain, 11, "lost"));
  EXPECT_THROW(config.getUpdatedWindow(moved), MediaError) << "content errors pass unchanged";
}

TEST_F(DisplayConfigurationTest, TheFilterFollowsTheTargetAndTheSettings) {
  auto desktop = window(100, primary->frame, std::nullopt, CaptureWindow::Role::desktop);
  auto titledDesktop = window(101, primary->frame, "Desktop", CaptureWindow::Role::desktop);
  auto otherDisplayDesktop = window(102, side->frame, "", CaptureWindow::Role::desktop);
  auto own = window(200, {10, 10, 300, 40}, "Recording bar");
  auto target = window(300, {100, 100, 800, 600});
  auto app =
      std::make_shared<CaptureApplication>(CaptureApplication{"org.example.chat", "chat", 77});
  provider.setContent({.displays = {primary, side},
                       .windows = {own, target, desktop, titledDesktop, otherDisplayDesktop},
                       .applications = {app}});

  struct Case {
    const char* name;
    bool hideIcons;
    bool hideMenuBar;
    std::shared_ptr<CaptureWindow> window;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications;
    std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excluded;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludedApps;
    ContentFilter::Kind kind;
    std::vector<std::uint32_t> windows;
    bool includeMenuBar;
  };
  const Case cases[] = {
      {"display, own windows out",
       false,
       false,
       nullptr,
       {},
       std::vector{own},
       {},
       ContentFilter::Kind::displayExcludingWindows,
       {200},
       true},
      {"display, desktop icons hidden",
       true,
       false,
       nullptr,
       {},
       std::vector{own},
       {},
       ContentFilter::Kind::displayExcludingWindows,
       {200, 100},
       true},
      {"single window",
       true,
       true,
       target,
       {},
       std::vector{own},
       {},
       ContentFilter::Kind::displayIncludingWindows,
       {300},
       false},
      {"window with an application list stays a display filter",
       false,
       false,
       target,
       std::vector{app},
       std::vector{own},
       {},
       ContentFilter::Kind::displayExcludingWindows,
       {200},
       true},
      {"window with an empty application list",
       false,
       false,
       target,
       std::vector<std::shared_ptr<CaptureApplication>>{},
       {},
       {},
       ContentFilter::Kind::displayIncludingWindows,
       {300},
       true},
      {"applications excluded: no windows passed",
       true,
       false,
       nullptr,
       {},
       std::vector{own},
       std::vector{app},
       ContentFilter::Kind::displayExcludingApplications,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaults->set(std::string(DisplayConfiguration::kHideDesktopIconsKey), c.hideIcons);
    defaults->set(std::string(DisplayConfiguration::kHideMenuBarKey), c.hideMenuBar);
    ContentFilter f =
        config.createContentFilter(primary, c.window, c.applications, c.excluded, c.excludedApps);
    EXPECT_EQ(f.kind(), c.kind);
    EXPECT_EQ(f.display(), primary);
    std::vector<std::uint32_t> ids;
    for (const auto& w : f.windows()) ids.push_back(w->windowID);
    EXPECT_EQ(ids, c.windows);
    EXPECT_EQ(f.includeMenuBar(), c.includeMenuBar);
    if (c.kind == ContentFilter::Kind::displayExcludingApplications) {
      ASSERT_EQ(f.applications().size(), 1u);
      EXPECT_EQ(f.applications()[0], app);
    }
  }
}

}  // namespace
}  // namespace quendix
