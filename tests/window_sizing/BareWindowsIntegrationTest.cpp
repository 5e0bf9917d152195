#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/windows/linux/EwmhWindowServer.h"
#include "support/LogCapture.h"
#include "window_sizing/RecordingPreparationManager.h"
#include "window_sizing/WindowGeometry.h"
#include "window_sizing/WindowResizer.h"

extern char** environ;

namespace quendix {
namespace {

// An Xvfb of the test's own with no window manager at all.
class BareDisplay {
 public:
  BareDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~BareDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

class BareWindowsIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty());
    c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
  }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

  xcb_window_t create(int x, int y, int width, int height, const std::string& title) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_map_window(c, w);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return w;
  }

  CaptureWindow captureWindow(xcb_window_t w) {
    CaptureWindow cw;
    cw.windowID = w;
    return cw;
  }

  BareDisplay display;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  std::shared_ptr<EwmhWindowServer> server = std::make_shared<EwmhWindowServer>(display.name());
  test::LogCapture log;
};

TEST_F(BareWindowsIntegrationTest, MovesResizesAndRaisesWithPlainRequests) {
  const auto lower = create(900, 100, 400, 300, "Lower");
  const auto upper = create(950, 150, 400, 300, "Upper");
  EXPECT_TRUE(server->canControlWindows());
  ASSERT_EQ(server->onScreenWindows()->front().windowNumber, upper);
  EXPECT_EQ(windowBounds(*server, lower), (Rect{900, 100, 400, 300}));

  RecordingPreparationManager preparation(server);
  const auto target = captureWindow(lower);
  preparation.focusAndMakeVisibleForWindow(&target, false);
  EXPECT_EQ(server->onScreenWindows()->front().windowNumber, lower);
  EXPECT_TRUE(server->isApplicationActive(::getpid()));

  // A full-screen note without a manager is only a property: it is cleared.
  const xcb_atom_t full = atom("_NET_WM_STATE_FULLSCREEN");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, lower, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                      &full);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ASSERT_EQ(server->elementFullScreen(lower), true);

  WindowResizer resizer(server, [] { return true; });
  const Rect bounds = resizer.process(captureWindow(lower), "1280_720");
  EXPECT_EQ(bounds, (Rect{640, 100, 1280, 720}));
  EXPECT_EQ(server->elementFullScreen(lower), false);
}

TEST_F(BareWindowsIntegrationTest, KeepsNewFramesOutOfThePanelsArea) {
  // A panel along the top edge, as a desktop would announce it.
  const std::uint32_t area[4] = {0, 30, 1920, 1050};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32,
                      4, area);
  const auto w = create(100, 10, 400, 300, "Under the panel");
  const auto screens = server->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens.front().frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(screens.front().visibleFrame, (Rect{0, 0, 1920, 1050}));  // screen coordinates

  WindowResizer resizer(server, [] { return true; });
  EXPECT_EQ(resizer.process(captureWindow(w), "custom_800_600"), (Rect{100, 30, 800, 600}));
}

}  // namespace
}  // namespace quendix
