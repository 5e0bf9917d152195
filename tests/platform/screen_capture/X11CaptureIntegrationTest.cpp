#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/Clock.h"
#include "platform/screen_capture/FrameStatus.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/StallBudget.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11CaptureStream.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// Keeps what a stream delivers.
class CollectingOutput : public CaptureStreamOutput {
 public:
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    std::lock_guard lock(mutex_);
    if (type != StreamOutputType::screen) return;
    auto status = sample.frameStatus().value_or(-1);
    if (status == static_cast<std::int64_t>(FrameStatus::complete)) {
      ++complete_;
      last_ = sample;
    } else if (status == static_cast<std::int64_t>(FrameStatus::idle)) {
      ++idle_;
    } else {
      ++other_;
    }
    if (lastPts_.isValid() && sample.presentationTimeStamp() <= lastPts_) ++outOfOrder_;
    lastPts_ = sample.presentationTimeStamp();
  }
  int complete() const {
    std::lock_guard l(mutex_);
    return complete_;
  }
  int idle() const {
    std::lock_guard l(mutex_);
    return idle_;
  }
  int outOfOrder() const {
    std::lock_guard l(mutex_);
    return outOfOrder_;
  }
  std::optional<SampleBuffer> last() const {
    std::lock_guard l(mutex_);
    return last_;
  }
  void reset() {
    std::lock_guard l(mutex_);
    complete_ = idle_ = other_ = 0;
    last_.reset();
  }

 private:
  mutable std::mutex mutex_;
  int complete_ = 0, idle_ = 0, other_ = 0, outOfOrder_ = 0;
  MediaTime lastPts_;
  std::optional<SampleBuffer> last_;
};

// Counts the flashes of a white square: runs of pictures bright at a point.
class FlashCountingOutput : public CaptureStreamOutput {
 public:
  FlashCountingOutput(int x, int y) : x_(x), y_(y) {}
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    if (type != StreamOutputType::screen || !sample.imageBuffer()) return;
    const PixelBuffer& p = *sample.imageBuffer();
    const bool bright = p.plane(0)[static_cast<std::size_t>(y_) * p.stride(0) + x_] > 200;
    std::lock_guard lock(mutex_);
    ++pictures_;
    if (bright && !bright_) ++flashes_;
    bright_ = bright;
  }
  int flashes() const {
    std::lock_guard l(mutex_);
    return flashes_;
  }
  int pictures() const {
    std::lock_guard l(mutex_);
    return pictures_;
  }

 private:
  const int x_, y_;
  mutable std::mutex mutex_;
  bool bright_ = false;
  int flashes_ = 0, pictures_ = 0;
};

class RecordingDelegate : public CaptureStreamDelegate {
 public:
  void streamDidStopWithError(CaptureStream&, const MediaError& error) override {
    std::lock_guard lock(mutex_);
    errors_.push_back(error.errorDescription());
  }
  std::vector<std::string> errors() const {
    std::lock_guard l(mutex_);
    return errors_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> errors_;
};

struct Yuv {
  int y, cb, cr;
};
Yuv pixelAt(const PixelBuffer& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) {
    ADD_FAILURE() << "(" << x << ", " << y << ") lies outside the " << p.width() << "x"
                  << p.height() << " picture";
    return {};
  }
  const std::uint8_t* uv = p.plane(1) + static_cast<std::size_t>(y / 2) * p.stride(1) + (x / 2) * 2;
  return {p.plane(0)[static_cast<std::size_t>(y) * p.stride(0) + x], uv[0], uv[1]};
}
// BT.709, video range.
constexpr Yuv kRed{63, 102, 240};
constexpr Yuv kBlue{32, 240, 118};
constexpr Yuv kGreen{173, 42, 26};
bool near(Yuv a, Yuv b) {
  return std::abs(a.y - b.y) <= 8 && std::abs(a.cb - b.cb) <= 8 && std::abs(a.cr - b.cr) <= 8;
}
std::string text(Yuv c) {
  return "Y" + std::to_string(c.y) + " Cb" + std::to_string(c.cb) + " Cr" + std::to_string(c.cr);
}

class X11CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(windows.isConnected());
  }
  void TearDown() override {
    for (auto& s : streams_) stop(*s);
  }

  std::shared_ptr<CaptureDisplay> mainDisplay() {
    auto content = provider.shareableContent(false, false);
    return content.displays.front();
  }
  std::shared_ptr<CaptureWindow> windowWithId(std::uint32_t id) {
    for (const auto& w : provider.shareableContent(false, false).windows) {
      if (w->windowID == id) return w;
    }
    return nullptr;
  }

  std::shared_ptr<CaptureStream> start(ContentFilter filter, StreamConfiguration config) {
    auto stream = provider.makeStream(std::move(filter), std::move(config), delegate);
    stream->addStreamOutput(output, StreamOutputType::screen, sampleQueue);
    std::atomic<bool> done{false};
    std::optional<MediaError> error;
    stream->startCapture([&](std::optional<MediaError> e) {
      error = e;
      done = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(error.has_value()) << error->errorDescription();
    streams_.push_back(stream);
    return stream;
  }
  static void stop(CaptureStream& stream) {
    std::atomic<bool> done{false};
    stream.stopCapture([&](std::optional<MediaError>) { done = true; });
    test::waitUntil([&] { return done.load(); });
  }
  // The colour at a point of the screen in the last complete picture of a
  // capture of the whole display.
  Yuv screenPixel(int x, int y) {
    auto last = output->last();
    EXPECT_TRUE(last.has_value());
    return last ? pixelAt(*last->imageBuffer(), x, y) : Yuv{};
  }

  test::PrivateXDisplay display;
  X11ScreenCaptureProvider provider{display.name()};
  test::XTestWindows windows{display.name()};
  std::shared_ptr<CollectingOutput> output = std::make_shared<CollectingOutput>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<DispatchQueue> sampleQueue =
      std::make_shared<DispatchQueue>("ScreenRecorder.VideoSampleBufferQueue");
  std::vector<std::shared_ptr<CaptureStream>> streams_;
};

TEST_F(X11CaptureTest, ContentListsTheDisplayAndTheWindowsWithTheirApplications) {
  xcb_window_t w = windows.create(200, 150, 400, 300, 0xff0000);
  // Wait for the window manager to have put its frame around the window.
  EXPECT_TRUE(test::waitUntil([&] {
    auto target = windowWithId(w);
    return target && target->frame.width >= 400 && target->frame.height >= 300;
  }));
  auto content = provider.shareableContent(false, true);
  ASSERT_FALSE(content.displays.empty());
  EXPECT_TRUE(content.displays.front()->isPrimary);
  EXPECT_EQ(content.displays.front()->frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(provider.screenFrames().front(), (Rect{0, 0, 1920, 1080}));

  auto found = std::find_if(content.windows.begin(), content.windows.end(),
                            [&](const auto& cw) { return cw->windowID == w; });
  ASSERT_NE(found, content.windows.end());
  const CaptureWindow& cw = **found;
  EXPECT_EQ(cw.title, "Quendix capture test");
  EXPECT_TRUE(cw.isOnScreen);
  EXPECT_GE(cw.frame.width, 400);  // decorations included
  EXPECT_GE(cw.frame.height, 300);
  ASSERT_TRUE(cw.owningApplication);
  EXPECT_EQ(cw.owningApplication->processID, ::getpid());
  EXPECT_EQ(cw.owningApplication->bundleIdentifier, "QuendixTest");
  EXPECT_NE(
      std::find(content.applications.begin(), content.applications.end(), cw.owningApplication),
      content.applications.end());

  windows.minimize(w);
  // The window manager animates the minimising; wait until it is done.
  EXPECT_TRUE(test::waitUntil([&] {
    auto now = provider.shareableContent(false, false);
    return std::any_of(now.windows.begin(), now.windows.end(),
                       [&](const auto& x) { return x->windowID == w && !x->isOnScreen; });
  }));
  auto onScreen = provider.shareableContent(false, true);
  EXPECT_TRUE(std::none_of(onScreen.windows.begin(), onScreen.windows.end(),
                           [&](const auto& x) { return x->windowID == w; }));
  auto all = provider.shareableContent(false, false);
  EXPECT_TRUE(std::any_of(all.windows.begin(), all.windows.end(),
                          [&](const auto& x) { return x->windowID == w && !x->isOnScreen; }));
}

TEST_F(X11CaptureTest, DisplaysThePointerIconsAndWindowStatesAreRead) {
  xcb_window_t w = windows.create(200, 150, 400, 300, 0x00ff00);
  // Two icons, 16 and 96 pixels square, each filled with its edge.
  std::vector<std::uint32_t> icons;
  for (const std::uint32_t edge : {16u, 96u}) {
    icons.insert(icons.end(), {edge, edge});
    icons.insert(icons.end(), std::size_t{edge} * edge, 0xff000000u | edge);
  }
  windows.setCardinals(w, "_NET_WM_ICON", icons);
  windows.setCardinals(w, "_NET_WM_WINDOW_OPACITY", {0x7fffffff});
  windows.warpPointer(300, 200);

  std::shared_ptr<CaptureWindow> target;
  EXPECT_TRUE(test::waitUntil([&] {
    target = windowWithId(w);
    return target && target->decoratedFrame && target->decoratedFrame->width > 400 &&
           target->opacity;
  })) << "the window never showed framed with its opacity";
  ASSERT_TRUE(target && target->decoratedFrame && target->opacity);
  // The manager's frame is its decorations, with no invisible margin.
  EXPECT_EQ(*target->decoratedFrame, target->frame);
  EXPECT_NEAR(*target->opacity, 0.5, 0.01);
  EXPECT_FALSE(target->isMinimised);
  EXPECT_FALSE(target->isKeptAbove);

  struct Case {
    int preferred;
    int edge;
  };
  for (const auto [preferred, edge] : {Case{64, 16}, Case{96, 96}, Case{200, 96}, Case{8, 16}}) {
    const auto icon = provider.windowIcon(w, preferred);
    ASSERT_TRUE(icon) << "preferring " << preferred;
    EXPECT_EQ(icon->width, edge) << "preferring " << preferred;
    EXPECT_EQ(icon->argb.size(), std::size_t(edge) * edge) << "preferring " << preferred;
    EXPECT_EQ(icon->argb.back(), 0xff000000u | edge) << "preferring " << preferred;
  }
  EXPECT_EQ(provider.windowIcon(windows.root(), 64), nullptr);

  const auto displays = provider.displays();
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(displays.front()->frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_FALSE(displays.front()->name.empty());
  EXPECT_TRUE(displays.front()->uuid);
  EXPECT_EQ(displays.front()->frame.intersection(displays.front()->visibleFrame),
            displays.front()->visibleFrame);
  EXPECT_EQ(provider.pointerLocation(), (Point{300, 200}));

  windows.minimize(w);
  EXPECT_TRUE(test::waitUntil([&] {
    const auto now = windowWithId(w);
    return now && now->isMinimised;
  })) << "the window never showed minimised";
  EXPECT_TRUE(provider.shareableContent(false, false).windowManagerRuns);
}

TEST_F(X11CaptureTest, AStillScreenGivesIdleSamplesAndAMovingOneGivesFrames) {
  xcb_window_t w = windows.create(100, 100, 640, 360, 0x336699);
  StreamConfiguration config;
  config.showsCursor = false;
  start(ContentFilter::displayExcludingWindows(mainDisplay(), {}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  std::this_thread::sleep_for(1500ms);
  EXPECT_LE(output->complete(), 3) << "nothing changed, so nothing new is grabbed";
  EXPECT_GE(output->idle(), 1);

  windows.animate(w, 640, 360);
  std::this_thread::sleep_for(100ms);  // moving already
  output->reset();
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1000ms);
  const int frames = output->complete();
  // Counted against the time that really passed: a busy machine may sleep longer.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  windows.stopAnimation();
  // Well above the companion's four a second, so moving content is grabbed at
  // the main rate; how close to 60 it comes is the benchmark's to say (a
  // sanitizer build on a busy machine grabs far fewer).
  EXPECT_GE(frames, 10 * seconds) << "a moving screen gives up to 60 frames a second";
  EXPECT_LE(frames, 60 * seconds + 2) << "never more than one a tick, over " << seconds << " s";
  EXPECT_EQ(output->outOfOrder(), 0);
  auto last = output->last();
  ASSERT_TRUE(last && last->imageBuffer());
  EXPECT_EQ(last->imageBuffer()->width(), 1920);
  EXPECT_EQ(last->imageBuffer()->format(), PixelFormat::nv12VideoRange);
}

// A consumer that holds every picture it gets until let go.
class StalledOutput : public CaptureStreamOutput {
 public:
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    if (type != StreamOutputType::screen || !sample.imageBuffer()) return;
    std::lock_guard lock(mutex_);
    if (stalled_) {
      held_.push_back(sample.presentationTimeStamp());
      pictures_.push_back(sample);
    }
    ++count_;
  }
  std::vector<MediaTime> held() const {
    std::lock_guard l(mutex_);
    return held_;
  }
  int count() const {
    std::lock_guard l(mutex_);
    return count_;
  }
  void letGo() {
    std::lock_guard l(mutex_);
    stalled_ = false;
    pictures_.clear();
  }

 private:
  mutable std::mutex mutex_;
  bool stalled_ = true;
  std::vector<MediaTime> held_;
  std::vector<SampleBuffer> pictures_;
  int count_ = 0;
};

TEST_F(X11CaptureTest, AStalledConsumerHoldsHalfASecondWithinTheStallBudget) {
  xcb_window_t w = windows.create(0, 0, 1920, 1080, 0x336699);
  windows.animate(w, 1920, 1080);
  StreamConfiguration config;
  config.showsCursor = false;
  config.queueDepth = 4;
  auto stalled = std::make_shared<StalledOutput>();
  auto stream = provider.makeStream(ContentFilter::displayExcludingWindows(mainDisplay(), {}),
                                    config, delegate);
  stream->addStreamOutput(stalled, StreamOutputType::screen, sampleQueue);
  streams_.push_back(stream);
  std::atomic<bool> done{false};
  stream->startCapture([&](std::optional<MediaError>) { done = true; });
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
  const StallBudget budget(4, 1.0 / 60,
                           StallBudget::pictureBytes(PixelFormat::nv12VideoRange, 1920, 1080));
  ASSERT_TRUE(test::waitUntil([&] { return stalled->held().size() >= budget.capacity(); }, 10s));
  std::this_thread::sleep_for(300ms);
  const auto held = stalled->held();
  EXPECT_EQ(held.size(), budget.capacity()) << "the pool holds no more than the budget";
  EXPECT_GE((held.back() - held.front()).seconds(), 0.5)
      << "the stall's pictures reach half a second into it";
  const auto counted = std::dynamic_pointer_cast<x11::X11CaptureStream>(stream)->statistics();
  EXPECT_GT(counted.heldBackSlots, 0);

  // Whether pictures flow again, not how fast: a sanitizer build on a busy
  // machine may deliver well below the rate for a while.
  stalled->letGo();
  const int before = stalled->count();
  EXPECT_TRUE(test::waitUntil([&] { return stalled->count() - before >= 10; }, 10s))
      << "pictures come again once the consumer lets go";
  windows.stopAnimation();
}

TEST_F(X11CaptureTest, AnAreaCaptureIgnoresChangesOutsideTheArea) {
  xcb_window_t w = windows.create(50, 50, 400, 300, 0x336699);
  StreamConfiguration config;
  config.showsCursor = false;
  config.sourceRect = {1500, 700, 200, 200};
  config.width = 200;
  config.height = 200;
  start(ContentFilter::displayExcludingWindows(mainDisplay(), {}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  windows.animate(w, 400, 300);
  // An idle sample comes a second after the last picture when nothing changed.
  EXPECT_TRUE(test::waitUntil([&] { return output->idle() >= 1; }, 3000ms));
  windows.stopAnimation();
  EXPECT_LE(output->complete(), 3);
}

TEST_F(X11CaptureTest, AWindowCaptureShowsTheWindowEvenUnderAnother) {
  xcb_window_t red = windows.create(300, 200, 400, 300, 0xff0000);
  windows.create(450, 250, 400, 300, 0x0000ff);  // covers the right part of the red one
  auto target = windowWithId(red);
  ASSERT_TRUE(target);
  StreamConfiguration config;
  config.showsCursor = false;
  config.sourceRect = target->frame;  // on a display at the origin
  config.width = static_cast<int>(target->frame.width) & ~1;
  config.height = static_cast<int>(target->frame.height) & ~1;
  start(ContentFilter::displayIncludingWindows(mainDisplay(), {target}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  auto [cx, cy] = windows.rootPosition(red);
  Yuv covered =
      pixelAt(*output->last()->imageBuffer(), cx + 300 - static_cast<int>(target->frame.x),
              cy + 150 - static_cast<int>(target->frame.y));
  EXPECT_TRUE(near(covered, kRed)) << text(covered) << ": the covering window leaked in";
}

TEST_F(X11CaptureTest, LeftOutWindowsArePaintedOverWithWhatLiesBeneath) {
  windows.create(300, 200, 600, 400, 0xff0000);
  test::XWindowOptions bar;
  bar.title = "Recording bar";
  xcb_window_t own = windows.create(400, 300, 200, 100, 0x0000ff, bar);
  test::XWindowOptions panel;
  panel.title = "";
  panel.windowType = "_NET_WM_WINDOW_TYPE_DOCK";
  xcb_window_t dock = windows.create(700, 250, 100, 100, 0x00ff00, panel);
  auto ownWindow = windowWithId(own);
  ASSERT_TRUE(ownWindow);
  auto [ox, oy] = windows.rootPosition(own);
  auto [dx, dy] = windows.rootPosition(dock);

  struct Case {
    const char* name;
    bool excludeOwn = false;
    bool includeMenuBar = false;
    Yuv atOwn, atDock;
  };
  const Case cases[] = {
      {.name = "everything shown", .includeMenuBar = true, .atOwn = kBlue, .atDock = kGreen},
      {.name = "own window left out",
       .excludeOwn = true,
       .includeMenuBar = true,
       .atOwn = kRed,
       .atDock = kGreen},
      {.name = "menu bar left out too", .excludeOwn = true, .atOwn = kRed, .atDock = kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output->reset();
    std::vector<std::shared_ptr<CaptureWindow>> excluded;
    if (c.excludeOwn) excluded.push_back(ownWindow);
    auto filter = ContentFilter::displayExcludingWindows(mainDisplay(), excluded);
    filter.setIncludeMenuBar(c.includeMenuBar);
    StreamConfiguration config;
    config.showsCursor = false;
    auto stream = start(filter, config);
    ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
    EXPECT_TRUE(near(screenPixel(ox + 100, oy + 50), c.atOwn))
        << text(screenPixel(ox + 100, oy + 50));
    EXPECT_TRUE(near(screenPixel(dx + 50, dy + 50), c.atDock))
        << text(screenPixel(dx + 50, dy + 50));
    stop(*stream);
  }
}

// Leaving out our own windows goes by whose client the X server says a
// window is: another program that names our process in _NET_WM_PID (and
// borrows our class) is recorded all the same.
TEST_F(X11CaptureTest, AWindowClaimingOurProcessIsRecordedUnlessItIsOurs) {
  test::XWindowOptions bar;
  bar.title = "Recording bar";
  const xcb_window_t own = windows.create(100, 100, 200, 100, 0x0000ff, bar);
  auto ownWindow = windowWithId(own);
  ASSERT_TRUE(ownWindow && ownWindow->owningApplication);
  ASSERT_EQ(ownWindow->owningApplication->processID, ::getpid());

  // The other program: its own connection in a process of its own, until
  // the test closes the pipe.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t us = ::getpid();
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    test::XTestWindows theirs(display.name());
    test::XWindowOptions claim;
    claim.claimedPid = us;
    const xcb_window_t w = theirs.create(700, 100, 200, 100, 0x00ff00, claim);
    (void)!::write(ready[1], &w, sizeof w);
    char byte;
    (void)!::read(hold[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  xcb_window_t theirs = XCB_WINDOW_NONE;
  const bool made = ::read(ready[0], &theirs, sizeof theirs) == sizeof theirs;
  ::close(ready[0]);
  const auto finish = [&] {
    ::close(hold[1]);
    ::waitpid(other, nullptr, 0);
  };
  if (!made) {
    finish();
    FAIL() << "the other program made no window";
  }
  auto [ox, oy] = windows.rootPosition(own);
  auto [tx, ty] = windows.rootPosition(theirs);
  auto theirWindow = windowWithId(theirs);
  EXPECT_TRUE(theirWindow && theirWindow->owningApplication &&
              theirWindow->owningApplication->processID != ::getpid());

  StreamConfiguration config;
  config.showsCursor = false;
  start(ContentFilter::displayExcludingApplications(mainDisplay(), {ownWindow->owningApplication},
                                                    {}),
        config);
  EXPECT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  if (output->complete() >= 1) {
    EXPECT_TRUE(near(screenPixel(tx + 100, ty + 50), kGreen))
        << text(screenPixel(tx + 100, ty + 50)) << ": the other program's window was left out";
    EXPECT_FALSE(near(screenPixel(ox + 100, oy + 50), kBlue)) << "our own window was recorded";
  }
  for (auto& s : streams_) stop(*s);
  streams_.clear();
  finish();
}

// A plain colour as the desktop's wallpaper, published on the root as
// desktops do; the pixmap lives as long as the test's connection.
void publishWallpaper(test::XTestWindows& windows, std::uint32_t rgb) {
  xcb_connection_t* c = windows.connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, screen->width_in_pixels,
                    screen->height_in_pixels);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  xcb_free_gc(c, gc);
  const char name[] = "_XROOTPMAP_ID";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_PIXMAP, 32, 1,
                      &pixmap);
  std::free(atom);
  windows.sync();
}

TEST_F(X11CaptureTest, ALeftOutWindowOverTheDesktopShowsTheWallpaperOfTheMoment) {
  ASSERT_NO_FATAL_FAILURE(publishWallpaper(windows, 0xff0000));
  test::XWindowOptions bar;
  bar.title = "Recording bar";
  xcb_window_t own = windows.create(400, 800, 200, 100, 0x0000ff, bar);
  auto ownWindow = windowWithId(own);
  ASSERT_TRUE(ownWindow);
  auto [ox, oy] = windows.rootPosition(own);
  StreamConfiguration config;
  config.showsCursor = false;
  start(ContentFilter::displayExcludingWindows(mainDisplay(), {ownWindow}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  EXPECT_TRUE(near(screenPixel(ox + 100, oy + 50), kRed)) << text(screenPixel(ox + 100, oy + 50));

  // A new wallpaper, then a change over most of the screen (away from the
  // window) so that the whole screen is grabbed again.
  ASSERT_NO_FATAL_FAILURE(publishWallpaper(windows, 0x00ff00));
  output->reset();
  windows.create(0, 0, 1920, 620, 0x0000ff);
  EXPECT_TRUE(test::waitUntil([&] {
    return output->complete() >= 1 && near(screenPixel(ox + 100, oy + 50), kGreen);
  })) << text(screenPixel(ox + 100, oy + 50));
}

TEST_F(X11CaptureTest, ClosingTheRecordedWindowStopsTheStreamAndTellsTheDelegate) {
  xcb_window_t w = windows.create(100, 100, 300, 200, 0xff0000);
  auto target = windowWithId(w);
  ASSERT_TRUE(target);
  StreamConfiguration config;
  config.showsCursor = false;
  config.sourceRect = target->frame;
  auto stream = start(ContentFilter::displayIncludingWindows(mainDisplay(), {target}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  windows.destroy(w);
  ASSERT_TRUE(test::waitUntil([&] { return !delegate->errors().empty(); }));
  EXPECT_EQ(delegate->errors(), (std::vector<std::string>{"The recorded window was closed."}));

  std::atomic<bool> done{false};
  std::optional<MediaError> error;
  stream->stopCapture([&](std::optional<MediaError> e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
  EXPECT_TRUE(error.has_value()) << "a stream the system stopped is not running any more";
}

// Small changes are grabbed and converted alone, into a copy of the previous
// picture: after a run of them (and pointer moves) the picture is exactly
// what a whole grab of the screen gives.
TEST_F(X11CaptureTest, PicturesMadeFromDamagedPartsEqualAWholeGrab) {
  struct Row {
    const char* name;
    std::optional<Rect> area;
    bool pointer;
    bool window = false;  // record the red window alone
  };
  const Row rows[] = {
      {.name = "display", .area = std::nullopt, .pointer = false},
      {.name = "display with the pointer", .area = std::nullopt, .pointer = true},
      {.name = "area", .area = Rect{301, 151, 800, 600}, .pointer = true},
      {.name = "window", .area = std::nullopt, .pointer = true, .window = true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    xcb_window_t red = windows.create(100, 100, 400, 300, 0xff0000);
    xcb_window_t small = windows.create(700, 500, 161, 97, 0x00ff00);
    auto [x, y] = windows.rootPosition(red);
    windows.warpPointer(x + 50, y + 50);
    StreamConfiguration config;
    config.showsCursor = r.pointer;
    std::optional<Rect> area = r.area;
    ContentFilter filter = ContentFilter::displayExcludingWindows(mainDisplay(), {});
    if (r.window) {
      auto target = windowWithId(red);
      ASSERT_TRUE(target);
      filter = ContentFilter::displayIncludingWindows(mainDisplay(), {target});
      // Even sides, so that parts can be converted alone.
      area = Rect{target->frame.x, target->frame.y,
                  static_cast<double>(static_cast<int>(target->frame.width) & ~1),
                  static_cast<double>(static_cast<int>(target->frame.height) & ~1)};
    }
    if (area) {
      config.sourceRect = *area;
      config.width = static_cast<int>(area->width) & ~1;
      config.height = static_cast<int>(area->height) & ~1;
    }
    output = std::make_shared<CollectingOutput>();
    auto stream = start(filter, config);
    ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
    windows.animate(small, 161, 97);
    for (int step = 0; step < 10; ++step) {
      std::this_thread::sleep_for(50ms);
      windows.fill(red, 0x0000ff - step * 0x10, 10 * step + 1, 7 * step + 3, 37, 23);
      if (r.pointer) windows.warpPointer(x + 50 + 13 * step, y + 50 + 9 * step);
    }
    windows.stopAnimation();
    // The last change is grabbed once the stream says twice that nothing
    // changed since: a loaded machine may take longer than any fixed wait.
    std::this_thread::sleep_for(200ms);
    const int idleBefore = output->idle();
    ASSERT_TRUE(test::waitUntil([&] { return output->idle() >= idleBefore + 2; }, 10s));
    stop(*stream);
    auto parts = std::dynamic_pointer_cast<x11::X11CaptureStream>(stream)->statistics();
    EXPECT_GT(parts.partialFrames, 0) << "small changes are grabbed alone";
    auto afterParts = output->last();

    output = std::make_shared<CollectingOutput>();
    auto whole = start(filter, config);
    ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
    stop(*whole);
    auto fresh = output->last();
    ASSERT_TRUE(afterParts && fresh);
    const PixelBuffer& a = *afterParts->imageBuffer();
    const PixelBuffer& b = *fresh->imageBuffer();
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differing = 0;
    for (int p = 0; p < 2; ++p) {
      const int rows = p == 0 ? a.height() : a.height() / 2;
      for (int row = 0; row < rows; ++row) {
        differing += std::memcmp(a.plane(p) + static_cast<std::size_t>(row) * a.stride(p),
                                 b.plane(p) + static_cast<std::size_t>(row) * b.stride(p),
                                 static_cast<std::size_t>(a.width())) != 0;
      }
    }
    EXPECT_EQ(differing, 0) << "rows that differ from a whole grab";
    windows.destroy(small);
    windows.destroy(red);
  }
}

// A square that flashes white for a moment every so often, inside a window
// that is otherwise still: every flash is in the pictures, whatever the
// target, with or without windows left out, and also where a left-out
// window lies over the square (as the dimming of the screen around an area
// can), so that the screen itself never changes.
TEST_F(X11CaptureTest, EveryFlashOfASquareIsCapturedForEveryTarget) {
  xcb_window_t target = windows.create(400, 300, 500, 400, 0x404040);
  test::XWindowOptions own;
  own.title = "Recording bar";
  xcb_window_t bar = windows.create(60, 60, 200, 80, 0x0000ff, own);
  auto [tx, ty] = windows.rootPosition(target);
  struct Row {
    const char* name;
    enum { display, area, window } kind;
    bool leaveOut = false;
    bool ownWindowOverSquare = false;
  };
  const Row rows[] = {
      {.name = "display", .kind = Row::display},
      {.name = "display, own window left out", .kind = Row::display, .leaveOut = true},
      {.name = "area", .kind = Row::area},
      {.name = "area, own window left out", .kind = Row::area, .leaveOut = true},
      {.name = "area, under a left-out window",
       .kind = Row::area,
       .leaveOut = true,
       .ownWindowOverSquare = true},
      {.name = "display, under a left-out window",
       .kind = Row::display,
       .leaveOut = true,
       .ownWindowOverSquare = true},
      {.name = "window", .kind = Row::window},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StreamConfiguration config;
    config.showsCursor = false;
    std::optional<xcb_window_t> cover;
    if (r.ownWindowOverSquare) {
      test::XWindowOptions scrim;
      scrim.overrideRedirect = true;
      cover = windows.create(tx + 150, ty + 100, 200, 200, 0x101010, scrim);
    }
    std::vector<std::shared_ptr<CaptureWindow>> excluded;
    if (r.leaveOut) excluded.push_back(windowWithId(cover.value_or(bar)));
    ContentFilter filter = ContentFilter::displayExcludingWindows(mainDisplay(), excluded);
    Rect area{0, 0, 1920, 1080};
    if (r.kind == Row::area)
      area = Rect{static_cast<double>(tx - 150), static_cast<double>(ty - 100), 800, 600};
    if (r.kind == Row::window) {
      auto w = windowWithId(target);
      ASSERT_TRUE(w);
      filter = ContentFilter::displayIncludingWindows(mainDisplay(), {w});
      area =
          Rect{w->frame.x, w->frame.y, static_cast<double>(static_cast<int>(w->frame.width) & ~1),
               static_cast<double>(static_cast<int>(w->frame.height) & ~1)};
    }
    if (r.kind != Row::display) {
      config.sourceRect = area;
      config.width = static_cast<int>(area.width);
      config.height = static_cast<int>(area.height);
    }
    // The square's middle in the picture.
    const int px = tx + 250 - static_cast<int>(area.x);
    const int py = ty + 200 - static_cast<int>(area.y);
    auto flashes = std::make_shared<FlashCountingOutput>(px, py);
    output = std::make_shared<CollectingOutput>();
    auto stream = provider.makeStream(filter, config, delegate);
    stream->addStreamOutput(flashes, StreamOutputType::screen, sampleQueue);
    std::atomic<bool> done{false};
    stream->startCapture([&](std::optional<MediaError>) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    std::this_thread::sleep_for(300ms);
    constexpr int kFlashes = 6;
    for (int i = 0; i < kFlashes; ++i) {
      // Long enough to be grabbed on a loaded machine, whose capture thread
      // may miss a few ticks in a row.
      windows.fill(target, 0xffffff, 200, 150, 100, 100);
      std::this_thread::sleep_for(400ms);
      windows.fill(target, 0x404040, 200, 150, 100, 100);
      std::this_thread::sleep_for(400ms);
    }
    stop(*stream);
    const auto counted = std::dynamic_pointer_cast<x11::X11CaptureStream>(stream)->statistics();
    EXPECT_EQ(flashes->flashes(), kFlashes)
        << flashes->pictures() << " pictures handed over; " << counted.ticks << " ticks, "
        << counted.completeFrames << " grabs, " << counted.skippedNoBuffer << " without a buffer";
    if (cover) windows.destroy(*cover);
  }
}

// Keeps each picture's time and its brightness at a point.
class BrightnessAtPoint : public CaptureStreamOutput {
 public:
  BrightnessAtPoint(int x, int y) : x_(x), y_(y) {}
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    if (type != StreamOutputType::screen || !sample.imageBuffer()) return;
    const PixelBuffer& p = *sample.imageBuffer();
    std::lock_guard lock(mutex_);
    seen_.emplace_back(sample.presentationTimeStamp().seconds(),
                       p.plane(0)[static_cast<std::size_t>(y_) * p.stride(0) + x_]);
  }
  // The time of the first picture brighter than `luma` at the point.
  std::optional<double> firstBrighterThan(int luma) const {
    std::lock_guard lock(mutex_);
    for (const auto& [time, y] : seen_)
      if (y > luma) return time;
    return std::nullopt;
  }

 private:
  const int x_, y_;
  mutable std::mutex mutex_;
  std::vector<std::pair<double, int>> seen_;
};

// The server is held while the capture reads what changed, as a busy
// machine holds it, and the screen changes again before it lets go: the
// picture that shows the later change stands no earlier than it was drawn.
TEST_F(X11CaptureTest, APictureStandsNoEarlierThanTheChangesItShows) {
  const xcb_window_t target = windows.create(300, 200, 400, 300, 0x202020);
  const auto [tx, ty] = windows.rootPosition(target);
  xcb_connection_t* c = windows.connection();
  const auto now = [] { return Clock::current().hostTimeSeconds(); };
  struct Row {
    const char* name;
    enum { display, area, window } kind;
  };
  const Row rows[] = {{"display", Row::display}, {"area", Row::area}, {"window", Row::window}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    windows.fill(target, 0x202020);
    StreamConfiguration config;
    config.showsCursor = false;
    ContentFilter filter = ContentFilter::displayExcludingWindows(mainDisplay(), {});
    Rect area{0, 0, 1920, 1080};
    if (r.kind == Row::area) area = Rect{double(tx - 100), double(ty - 100), 600, 500};
    if (r.kind == Row::window) {
      auto w = windowWithId(target);
      ASSERT_TRUE(w);
      filter = ContentFilter::displayIncludingWindows(mainDisplay(), {w});
      area = Rect{w->frame.x, w->frame.y, double(int(w->frame.width) & ~1),
                  double(int(w->frame.height) & ~1)};
    }
    if (r.kind != Row::display) {
      config.sourceRect = area;
      config.width = static_cast<int>(area.width);
      config.height = static_cast<int>(area.height);
    }
    auto seen = std::make_shared<BrightnessAtPoint>(tx + 150 - int(area.x), ty + 150 - int(area.y));
    auto stream = provider.makeStream(filter, config, delegate);
    stream->addStreamOutput(seen, StreamOutputType::screen, sampleQueue);
    std::atomic<bool> started{false};
    stream->startCapture([&](std::optional<MediaError>) { started = true; });
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(300ms);

    xcb_grab_server(c);
    windows.fill(target, 0x808080, 100, 100, 100, 100);  // its damage reaches the capture
    std::this_thread::sleep_for(300ms);
    windows.fill(target, 0xffffff, 100, 100, 100, 100);
    const double drawn = now();
    xcb_ungrab_server(c);
    windows.sync();
    ASSERT_TRUE(test::waitUntil([&] { return seen->firstBrighterThan(200).has_value(); }, 3000ms));
    stop(*stream);
    const double shown = *seen->firstBrighterThan(200);
    EXPECT_GE(shown, drawn - 1.0 / 60 - 0.002)
        << "the picture stands " << int((drawn - shown) * 1000) << " ms before its change";
  }
}

TEST_F(X11CaptureTest, APointerDrawnIntoThePictureMakesItChange) {
  windows.create(100, 100, 400, 300, 0xff0000);
  auto [x, y] = windows.rootPosition(windows.create(100, 100, 400, 300, 0xff0000));
  windows.warpPointer(x + 200, y + 150);
  StreamConfiguration config;
  config.showsCursor = true;
  start(ContentFilter::displayExcludingWindows(mainDisplay(), {}), config);
  ASSERT_TRUE(test::waitUntil([&] { return output->complete() >= 1; }));
  bool pointerSeen = false;
  for (int dy = 0; dy < 16 && !pointerSeen; ++dy) {
    for (int dx = -8; dx < 16 && !pointerSeen; ++dx) {
      pointerSeen = !near(screenPixel(x + 200 + dx, y + 150 + dy), kRed);
    }
  }
  EXPECT_TRUE(pointerSeen) << "the pointer is drawn over the red window";

  int before = output->complete();
  windows.warpPointer(x + 300, y + 200);
  EXPECT_TRUE(test::waitUntil([&] { return output->complete() > before; }, 2000ms))
      << "moving the pointer is a change";
}

}  // namespace
}  // namespace quendix

namespace quendix {
namespace {

// One grab serves two streams: the companion's pictures come from the
// parent's grabs, at its own rate, with the pointer the parent leaves out;
// a still screen gets idle samples; the parent stopping by itself stops it.
TEST_F(X11CaptureTest, ACompanionStreamIsMadeFromItsParentsGrabsAtItsOwnRate) {
  const xcb_window_t w = windows.create(100, 100, 400, 300, 0xff0000);
  auto [x, y] = windows.rootPosition(w);
  windows.warpPointer(x + 200, y + 150);
  auto target = windowWithId(w);
  ASSERT_TRUE(target);
  StreamConfiguration config;
  config.showsCursor = false;
  config.sourceRect = target->frame;
  auto parent = start(ContentFilter::displayIncludingWindows(mainDisplay(), {target}), config);

  StreamConfiguration companionConfig;
  companionConfig.minimumFrameInterval = MediaTime::make(1, 4);
  companionConfig.showsCursor = true;
  companionConfig.queueDepth = 6;
  auto companionDelegate = std::make_shared<RecordingDelegate>();
  auto companion = parent->makeCompanionStream(companionConfig, companionDelegate);
  auto pictures = std::make_shared<CollectingOutput>();
  companion->addStreamOutput(pictures, StreamOutputType::screen, sampleQueue);
  std::atomic<bool> started{false};
  companion->startCapture([&](std::optional<MediaError> e) {
    EXPECT_FALSE(e.has_value());
    started = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return started.load() && pictures->complete() >= 1; }));
  const auto first = *pictures->last();
  ASSERT_TRUE(first.imageBuffer());
  EXPECT_EQ(first.imageBuffer()->width(), static_cast<int>(target->frame.width) / 2 * 2);
  bool pointerSeen = false;
  const int px = static_cast<int>(x + 200 - target->frame.x);
  const int py = static_cast<int>(y + 150 - target->frame.y);
  for (int dy = 0; dy < 16 && !pointerSeen; ++dy) {
    for (int dx = -8; dx < 16 && !pointerSeen; ++dx) {
      pointerSeen = !near(pixelAt(*first.imageBuffer(), px + dx, py + dy), kRed);
    }
  }
  EXPECT_TRUE(pointerSeen) << "the companion draws the pointer";
  auto parentLast = output->last();
  ASSERT_TRUE(parentLast);
  EXPECT_TRUE(near(pixelAt(*parentLast->imageBuffer(), px, py + 2), kRed))
      << "the parent's picture stays without it";

  // Moving content: about four pictures a second, never more.
  windows.animate(w, 400, 300);
  pictures->reset();
  std::this_thread::sleep_for(1500ms);
  windows.stopAnimation();
  EXPECT_GE(pictures->complete(), 3);
  EXPECT_LE(pictures->complete(), 7);
  EXPECT_EQ(pictures->outOfOrder(), 0);
  // Still: idle samples vouch for the last picture.
  std::this_thread::sleep_for(300ms);
  pictures->reset();
  std::this_thread::sleep_for(1000ms);
  EXPECT_LE(pictures->complete(), 1);
  EXPECT_GE(pictures->idle(), 2);

  windows.destroy(w);
  ASSERT_TRUE(test::waitUntil([&] { return !companionDelegate->errors().empty(); }));
  EXPECT_EQ(companionDelegate->errors(),
            (std::vector<std::string>{"The recorded window was closed."}));
}

}  // namespace
}  // namespace quendix
