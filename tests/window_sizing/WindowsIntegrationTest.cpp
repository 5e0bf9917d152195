#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/windows/linux/EwmhWindowServer.h"
#include "support/LogCapture.h"
#include "window_sizing/RecordingPreparationManager.h"
#include "window_sizing/WindowGeometry.h"
#include "window_sizing/WindowResizer.h"

namespace quendix {
namespace {

// Real windows on a private Xvfb with openbox, moved through EWMH.
class WindowsIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning());
    ASSERT_TRUE(windows.isConnected());
  }

  CaptureWindow captureWindow(xcb_window_t w) {
    CaptureWindow c;
    c.windowID = w;
    return c;
  }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(
        windows.connection(),
        xcb_intern_atom(windows.connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

  // The application holds the window at exactly this size.
  void fixSize(xcb_window_t w, int width, int height) {
    std::uint32_t hints[18] = {0};
    hints[0] = 16 | 32;  // PMinSize | PMaxSize
    hints[5] = hints[7] = static_cast<std::uint32_t>(width);
    hints[6] = hints[8] = static_cast<std::uint32_t>(height);
    xcb_change_property(windows.connection(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    windows.sync();
    // Openbox drops the resize handle of a fixed window at its next
    // configure: make one, and wait for the frame to settle.
    if (const auto size = server->elementSize(w)) server->setElementSize(w, *size);
    std::optional<Rect> last;
    waitFor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto now = windowBounds(*server, w);
      const bool same = now == last;
      last = now;
      return same;
    });
  }

  // The client area's place and size on the root.
  Rect clientArea(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(windows.connection(),
                                     xcb_get_geometry(windows.connection(), w), nullptr);
    const auto [x, y] = windows.rootPosition(w);
    Rect r{static_cast<double>(x), static_cast<double>(y), g ? g->width * 1.0 : 0,
           g ? g->height * 1.0 : 0};
    std::free(g);
    return r;
  }

  void enterFullScreen(xcb_window_t w) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom("_NET_WM_STATE");
    ev.data.data32[0] = 1;  // add
    ev.data.data32[1] = atom("_NET_WM_STATE_FULLSCREEN");
    ev.data.data32[3] = 1;
    xcb_send_event(windows.connection(), 0, windows.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    windows.sync();
    waitFor([&] { return server->elementFullScreen(w) == true; });
  }

  template <typename F>
  static bool waitFor(F condition) {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  test::PrivateXDisplay display;
  test::XTestWindows windows{display.name()};
  std::shared_ptr<EwmhWindowServer> server = std::make_shared<EwmhWindowServer>(display.name());
  WindowResizer resizer{server, [] { return true; }};
  RecordingPreparationManager preparation{server};
  test::LogCapture log;
};

TEST_F(WindowsIntegrationTest, ListsWindowsWithTheirOwnerTitleAndOuterBounds) {
  test::XWindowOptions options;
  options.title = "Quendix window list";
  const auto w = windows.create(200, 150, 400, 300, 0x336699, options);
  const auto list = server->onScreenWindows();
  ASSERT_TRUE(list);
  const auto it = std::find_if(list->begin(), list->end(),
                               [&](const auto& e) { return e.windowNumber == w; });
  ASSERT_NE(it, list->end());
  EXPECT_EQ(it->ownerPID, ::getpid());
  EXPECT_EQ(it->title, "Quendix window list");
  ASSERT_TRUE(it->bounds);
  // Openbox's frame is around the client area placed at (200, 150).
  EXPECT_LE(it->bounds->x, 200);
  EXPECT_LE(it->bounds->y, 150);
  EXPECT_GE(it->bounds->width, 400);
  EXPECT_GE(it->bounds->height, 300);
  EXPECT_TRUE(server->canControlWindows());
  const auto screens = server->screens();
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.front().frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(screen(*it->bounds, screens), screens.front());

  windows.minimize(w);
  EXPECT_EQ(windowBounds(*server, w), std::nullopt);
}

// Plain Xt programs (xmessage, xterm) name no process: the X server knows
// their local client's, so they are listed with it and can be resized.
TEST_F(WindowsIntegrationTest, AWindowThatNamesNoProcessIsOwnedByItsClientAndResizable) {
  test::XWindowOptions options;
  options.title = "Quendix nameless window";
  options.namesProcess = false;
  const auto w = windows.create(200, 150, 400, 300, 0x336699, options);
  const auto list = server->onScreenWindows();
  ASSERT_TRUE(list);
  const auto it =
      std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.windowNumber == w; });
  ASSERT_NE(it, list->end());
  EXPECT_EQ(it->ownerPID, ::getpid());
  const Rect bounds = resizer.process(captureWindow(w), "1280_720");
  EXPECT_EQ(bounds.size(), (Size{1280, 720}));
  EXPECT_EQ(windowBounds(*server, w), bounds);
}

TEST_F(WindowsIntegrationTest, ResizesARealWindowToACatalogueSize) {
  const auto w = windows.create(900, 100, 400, 300, 0x993333);
  const Rect bounds = resizer.process(captureWindow(w), "1280_720");
  EXPECT_EQ(bounds.size(), (Size{1280, 720}));
  // Past the right edge: moved left so that the right edges meet.
  EXPECT_EQ(bounds.maxX(), 1920);
  EXPECT_EQ(windowBounds(*server, w), bounds);
}

TEST_F(WindowsIntegrationTest, PutsBackAWindowThatKeepsItsSize) {
  const auto w = windows.create(900, 100, 400, 300, 0x339933);
  fixSize(w, 400, 300);
  const auto before = windowBounds(*server, w);
  ASSERT_TRUE(before);
  const auto clientBefore = clientArea(w);
  try {
    resizer.process(captureWindow(w), "custom_1280_720");
    ADD_FAILURE() << "the resize passed";
  } catch (const WindowResizerError& e) {
    EXPECT_EQ(e.kind(), WindowResizerError::Kind::windowDidNotResize);
  }
  // Openbox may drop the resize handle of a fixed window on the way, so the
  // frame's bottom edge is not compared; the client area is.
  EXPECT_TRUE(waitFor([&] {
    const auto now = windowBounds(*server, w);
    return now && now->x == before->x && now->y == before->y && now->width == before->width &&
           clientArea(w) == clientBefore;
  })) << "not put back: " << describeRect(*before) << " now "
      << describeRect(windowBounds(*server, w).value_or(Rect{}));
}

TEST_F(WindowsIntegrationTest, LeavesFullScreenBeforeResizing) {
  const auto w = windows.create(100, 100, 400, 300, 0x333399);
  enterFullScreen(w);
  ASSERT_EQ(server->elementFullScreen(w), true);
  const Rect bounds = resizer.process(captureWindow(w), "custom_800_600");
  EXPECT_EQ(server->elementFullScreen(w), false);
  EXPECT_EQ(bounds.size(), (Size{800, 600}));
  EXPECT_TRUE(log.find("[WINDOW_PREP] Exited native fullscreen before resize"));
}

TEST_F(WindowsIntegrationTest, RaisesTheChosenWindow) {
  test::XWindowOptions back;
  back.title = "Back";
  test::XWindowOptions front;
  front.title = "Front";
  const auto lower = windows.create(100, 100, 500, 400, 0x111111, back);
  const auto upper = windows.create(150, 150, 500, 400, 0x222222, front);
  ASSERT_EQ(server->onScreenWindows()->front().windowNumber, upper);
  const auto target = captureWindow(lower);
  preparation.focusAndMakeVisibleForWindow(&target, false);
  EXPECT_TRUE(waitFor([&] { return server->onScreenWindows()->front().windowNumber == lower; }));
  EXPECT_TRUE(waitFor([&] { return server->isApplicationActive(::getpid()); }));
  EXPECT_TRUE(log.find("Successfully brought window to front using simple method (match score: 16)"));
}

}  // namespace
}  // namespace quendix
