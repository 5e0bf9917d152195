#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/CaptureWindowListSource.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "support/WaitUntil.h"

extern char** environ;

namespace quendix::launcher {
namespace {

using Placement = OnScreenWindow::Placement;

// A message window of another process, closed at the end.
class MessageWindow {
 public:
  explicit MessageWindow(const std::string& title) : title_(title) {
    std::string geometry = "400x200";
    const char* argv[] = {"xmessage",  "-title",         title_.c_str(),
                          "-geometry", geometry.c_str(), "launcher test window",
                          nullptr};
    // Not on the test's own output: a window left behind by a test that
    // aborted would hold the runner's pipe open and stall the whole run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid_, "xmessage", &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~MessageWindow() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  std::string title_;
  pid_t pid_ = 0;
};

class CaptureWindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) GTEST_SKIP() << "the display cannot be opened";
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  void TearDown() override {
    if (connection_) xcb_disconnect(connection_);
  }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

  // A request to the window manager about a client, as a pager sends it.
  void ask(std::uint32_t window, const char* type, std::uint32_t d0, std::uint32_t d1 = 0) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = 0;
    event.data.data32[3] = 2;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  std::optional<OnScreenWindow> find(const std::vector<OnScreenWindow>& windows,
                                     const std::string& title) {
    for (const auto& w : windows) {
      if (w.title == title) return w;
    }
    return std::nullopt;
  }

  CaptureWindowListSource source{std::make_shared<X11ScreenCaptureProvider>()};
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

TEST_F(CaptureWindowListTest, OffScreenWindowsAreListedWithWhereTheyAre) {
  const std::string tag = std::to_string(::getpid());
  MessageWindow iconified("Iconified " + tag);
  MessageWindow elsewhere("Elsewhere " + tag);
  MessageWindow fullScreen("Full screen " + tag);
  ASSERT_GT(fullScreen.pid(), 0) << "xmessage could not be started";

  std::vector<OnScreenWindow> windows;
  ASSERT_TRUE(test::waitUntil([&] {
    windows = listOnScreenWindows(source);
    for (const auto* t : {"Iconified ", "Elsewhere ", "Full screen "}) {
      const auto w = find(windows, t + tag);
      if (!w || w->placement != Placement::visible) return false;
    }
    return true;
  })) << "the three windows never showed as visible";
  // Plain Xt programs carry no _NET_WM_PID; the owner comes from the server.
  EXPECT_EQ(find(windows, "Iconified " + tag)->pid, iconified.pid());
  EXPECT_FALSE(find(windows, "Iconified " + tag)->appName.empty());

  const auto id = [&](const std::string& t) { return find(windows, t + tag)->id; };
  constexpr std::uint32_t kIconicState = 3;
  constexpr std::uint32_t kStateAdd = 1;
  ask(id("Iconified "), "WM_CHANGE_STATE", kIconicState);
  ask(id("Full screen "), "_NET_WM_STATE", kStateAdd, atom("_NET_WM_STATE_FULLSCREEN"));
  ASSERT_TRUE(test::waitUntil([&] {
    const auto w = find(listOnScreenWindows(source), "Full screen " + tag);
    return w && w->frame == (Rect{0, 0, 1920, 1080});
  })) << "the window never filled the screen";
  ask(id("Elsewhere "), "_NET_WM_DESKTOP", 1);
  ask(id("Full screen "), "_NET_WM_DESKTOP", 1);

  ASSERT_TRUE(test::waitUntil([&] {
    windows = listOnScreenWindows(source);
    const auto a = find(windows, "Iconified " + tag);
    const auto b = find(windows, "Elsewhere " + tag);
    const auto c = find(windows, "Full screen " + tag);
    return a && b && c && a->placement == Placement::minimised &&
           b->placement == Placement::otherDesktop &&
           c->placement == Placement::fullScreenElsewhere;
  })) << "placements never settled";
  // Off-screen windows follow every on-screen one, and the best window is
  // never the unrecordable full-screen one.
  const auto best = bestWindow(windows);
  ASSERT_TRUE(best);
  EXPECT_NE(best->title, "Full screen " + tag);
}

}  // namespace
}  // namespace quendix::launcher
