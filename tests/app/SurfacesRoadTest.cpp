// The road of the program's own windows around a start: where the keyboard
// and the pointer go once a recording is live, what a start that ends
// without a recording leaves on screen, and the panels over the dimming of
// a recording, with and without a compositor. Another program (xev) logs
// the keys and clicks it receives.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RoadSupport.h"
#include "platform/x11/XcbProperties.h"

namespace quendix::road {
namespace {

using namespace std::chrono_literals;

enum class Target { display, window, area, device };

std::string name(Target target) {
  switch (target) {
    case Target::display:
      return "display";
    case Target::window:
      return "window";
    case Target::area:
      return "area";
    case Target::device:
      return "device";
  }
  return "";
}

// Another program's window that writes down each key and button press it
// receives, at a place on the screen.
class Logger {
 public:
  Logger(const std::filesystem::path& output, const std::string& title, int x, int y)
      : output_(output),
        child_(
            {"/usr/bin/xev", "-geometry", "900x600+" + std::to_string(x) + "+" + std::to_string(y),
             "-name", title, "-event", "keyboard", "-event", "button"},
            {}, output) {
    test::waitUntil([&] { return (id_ = visibleWindow(title)).has_value(); }, 10s);
  }
  const std::optional<std::string>& id() const { return id_; }
  // What it received from now on.
  void mark() { from_ = text().size(); }
  std::string received() const {
    const std::string all = text();
    return from_ < all.size() ? all.substr(from_) : std::string();
  }
  bool gotKey(const std::string& keysym) const {
    return received().find(", " + keysym + "), same_screen") != std::string::npos;
  }
  // A press of the first button at (x, y) on the screen.
  bool gotClickAt(int x, int y) const {
    const std::string all = received();
    const std::string at = "root:(" + std::to_string(x) + "," + std::to_string(y) + ")";
    for (auto p = all.find("ButtonPress event"); p != std::string::npos;
         p = all.find("ButtonPress event", p + 1)) {
      const auto end = all.find("\n\n", p);
      const std::string event = all.substr(p, end == std::string::npos ? end : end - p);
      if (event.find(at) != std::string::npos && event.find("button 1,") != std::string::npos)
        return true;
    }
    return false;
  }

 private:
  std::string text() const {
    std::ifstream in(output_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path output_;
  Child child_;
  std::optional<std::string> id_;
  std::size_t from_ = 0;
};

class SurfacesRoad : public RoadTest {
 protected:
  void TearDown() override {
    compositor.reset();
    RoadTest::TearDown();
  }

  bool launcherShown() const { return visibleWindow("Quendix launcher").has_value(); }
  void launcherKeys(const std::string& keys) const {
    if (auto launcher = visibleWindow("Quendix launcher"))
      run("xdotool windowactivate --sync " + *launcher + " key " + keys);
    std::this_thread::sleep_for(700ms);
  }
  // The program up, its first launcher put away with the status item.
  void launchWithTheLauncherHidden() {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 15s)) << summary();
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Successfully retrieved user team"); }, 10s))
        << summary();
    click(*statusItem);
    ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s));
  }
  // The user works in `window`, then opens the launcher with its key.
  void openLauncherFrom(const std::string& window) {
    run("xdotool windowactivate --sync " + window);
    std::this_thread::sleep_for(300ms);
    key("alt+shift+r");
    ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
    std::this_thread::sleep_for(500ms);
  }
  // From the open launcher, a start of `target`; a window start records
  // the window titled `title`, an area start the rectangle from `from` to
  // `to` (screen points).
  void startFromTheLauncher(Target target, const std::string& title = {},
                            std::pair<int, int> from = {}, std::pair<int, int> to = {}) {
    switch (target) {
      case Target::display:
        launcherKeys("ctrl+1");
        launcherKeys("Return");
        break;
      case Target::window:
        launcherKeys("ctrl+2");
        launcherKeys("Return");
        launcherKeys("ctrl+f");
        launcherKeys("type '" + title + "'");
        launcherKeys("Down");
        launcherKeys("Return");
        launcherKeys("Return");
        break;
      case Target::area:
        launcherKeys("ctrl+3");
        launcherKeys("Return");
        ASSERT_TRUE(test::waitUntil(
            [] { return windowGeometry(run("xdotool getwindowfocus")).width >= 1920; }, 5s))
            << "no area overlay took the keyboard\n"
            << summary();
        run("xdotool mousemove " + std::to_string(from.first) + " " + std::to_string(from.second) +
            " mousedown 1");
        std::this_thread::sleep_for(150ms);
        run("xdotool mousemove " + std::to_string((from.first + to.first) / 2) + " " +
            std::to_string((from.second + to.second) / 2));
        std::this_thread::sleep_for(150ms);
        run("xdotool mousemove " + std::to_string(to.first) + " " + std::to_string(to.second));
        std::this_thread::sleep_for(150ms);
        run("xdotool mouseup 1");
        key("Return");
        break;
      case Target::device:
        // The stand-in device is found, then Start records it.
        launcherKeys("ctrl+4");
        std::this_thread::sleep_for(3s);
        launcherKeys("Return");
        break;
    }
  }
  // The names of the program's mapped windows, managed or not.
  std::vector<std::string> mappedWindowsOfOurs() const {
    std::vector<std::string> names;
    std::istringstream ids(searchWindows("--onlyvisible --pid " + std::to_string(program->pid())));
    for (std::string id; std::getline(ids, id);)
      if (!id.empty()) names.push_back(run("xdotool getwindowname " + id));
    return names;
  }
  static std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += "[" + n + "] ";
    return out;
  }
  void startCompositor() {
    compositor = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/xcompmgr", "-c"},
                                         std::vector<std::string>{}, scratch / "xcompmgr.log");
    ASSERT_TRUE(compositor->started());
    // Up once it owns the compositing selection and has redrawn the screen.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(compositor->running()) << "xcompmgr did not stay up";
  }

  std::unique_ptr<Child> compositor;
};

// ---- Where typing and clicks go once the recording is live -------------

class InputAfterGoLive : public SurfacesRoad, public ::testing::WithParamInterface<Target> {};

TEST_P(InputAfterGoLive, KeysAndAClickHalfASecondInReachTheApplicationAndTheTimeline) {
  const Target target = GetParam();
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 3},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  Logger logger(scratch / "xev.log", "road-logger", 300, 200);
  ASSERT_TRUE(logger.id()) << "no logging window";
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(openLauncherFrom(*logger.id()));

  // The area holds the middle of the logging window.
  const std::pair<int, int> areaFrom{200, 150}, areaTo{1000, 750};
  ASSERT_NO_FATAL_FAILURE(startFromTheLauncher(target, "road-logger", areaFrom, areaTo));
  if (!test::waitUntil([&] { return logHas("→ recording"); }, 30s)) {
    screenshot("input-" + name(target));
    FAIL() << "no recording went live\n" << summary();
  }

  // Half a second into the recording the user types and clicks in the
  // window they were working in.
  std::this_thread::sleep_for(500ms);
  logger.mark();
  const auto active = run("xdotool getactivewindow getwindowname");
  run("xdotool type --delay 30 qzx");
  const auto typed = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(300ms);
  const int clickX = 700, clickY = 500;
  run("xdotool mousemove " + std::to_string(clickX) + " " + std::to_string(clickY) + " click 1");
  const auto clicked = std::chrono::steady_clock::now();
  // Past the shortest recording that is kept.
  std::this_thread::sleep_for(3s);

  EXPECT_TRUE(logger.gotKey("q") && logger.gotKey("z") && logger.gotKey("x"))
      << "the keys typed after go-live did not reach the application (active: " << active << ")\n"
      << logger.received();
  EXPECT_TRUE(logger.gotClickAt(clickX, clickY))
      << "the click after go-live did not reach the application\n"
      << logger.received();

  key("alt+shift+s");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("input-completion-" + name(target));
    FAIL() << "no completion reached the service\n" << summary();
  }

  // On the time-line: the three keys, then the click where it was made in
  // the recorded picture, as far after the last key as it was made.
  const auto events = storedJson("events.json");
  ASSERT_TRUE(events.is_array()) << events.dump();
  int placeX = clickX, placeY = clickY;
  if (target == Target::area) {
    placeX -= areaFrom.first;
    placeY -= areaFrom.second;
  } else if (target == Target::window) {
    // The recorded window is the window manager's frame around the client.
    const auto absolute = [&](const char* axis) {
      return std::atoi(run("xwininfo -id " + *logger.id() + " | sed -n 's/.*Absolute upper-left " +
                           axis + ": *//p'")
                           .c_str());
    };
    int left = 0, top = 0;
    std::sscanf(run("xprop -id " + *logger.id() + " _NET_FRAME_EXTENTS | sed 's/.*= //'").c_str(),
                "%d, %*d, %d", &left, &top);
    placeX -= absolute("X") - left;
    placeY -= absolute("Y") - top;
  }
  const auto click = eventNear(events, "left_click", placeX, placeY);
  ASSERT_TRUE(click) << "the first click after go-live is not on the time-line at " << placeX << ","
                     << placeY << "\n"
                     << events.dump();
  std::vector<double> keys;
  for (const auto& record : events)
    if (record.value("e", "") == "text_input" && record.value("t", 0.0) < (*click)["t"])
      keys.push_back(record.value("t", 0.0));
  ASSERT_EQ(keys.size(), 3u) << "the keys typed after go-live\n" << events.dump();
  const double madeApart =
      std::chrono::duration_cast<std::chrono::milliseconds>(clicked - typed).count();
  EXPECT_NEAR((*click)["t"].get<double>() - keys.back(), madeApart, 120.0) << events.dump();
}

INSTANTIATE_TEST_SUITE_P(Targets, InputAfterGoLive,
                         ::testing::Values(Target::display, Target::area, Target::window),
                         [](const auto& info) { return name(info.param); });

// ---- The open-launcher key in the open launcher ------------------------

TEST_F(SurfacesRoad, TheOpenLauncherKeyInTheOpenLauncherStartsAndTakesTheLauncherAway) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 3},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  // The launcher the program opens with, the key pressed as a hand presses
  // it, for a moment.
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 15s)) << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("Successfully retrieved user team"); }, 10s))
      << summary();
  std::this_thread::sleep_for(1s);
  const auto launcher = visibleWindow("Quendix launcher");
  ASSERT_TRUE(launcher);
  run("xdotool keydown alt+shift+r sleep 0.8 keyup r keyup shift keyup alt");
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  std::this_thread::sleep_for(2s);
  const auto state = run("xwininfo -id " + *launcher + " | sed -n 's/.*Map State: *//p'");
  if (state != "IsUnMapped") screenshot("launcher-key");
  EXPECT_EQ(state, "IsUnMapped") << "the launcher stays on screen over the recording\n"
                                 << joined(mappedWindowsOfOurs());
}

// ---- A start the service refuses ---------------------------------------

class RefusedStart : public SurfacesRoad, public ::testing::WithParamInterface<Target> {};

TEST_P(RefusedStart, LeavesOnlyTheStatusItemAndTheErrorThenOnlyTheStatusItem) {
  const Target target = GetParam();
  const auto clip = scratch / "phone.mp4";
  if (target == Target::device) {
    // A short clip standing in for the phone's screen.
    run("ffmpeg -v error -y -f lavfi -i testsrc=size=390x844:rate=30:duration=20 -pix_fmt "
        "yuv420p '" +
        clip.string() + "'");
    env.push_back("QUENDIX_DEVICE_REPLAY_VIDEO=" + clip.string());
  }
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 1},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  nlohmann::json fault = {{"action", "status"},
                          {"status", 500},
                          {"times", 10},
                          {"method", "POST"},
                          {"path", ".*/recording/v2/start"}};
  run("curl -s -X POST -H 'Content-Type: application/json' -d '" + fault.dump() + "' " +
      kServiceBase + "/__control/faults");
  Logger logger(scratch / "xev.log", "road-logger", 300, 200);
  ASSERT_TRUE(logger.id());
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(openLauncherFrom(*logger.id()));
  ASSERT_NO_FATAL_FAILURE(startFromTheLauncher(target, "road-logger", {200, 150}, {1000, 750}));
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") >= 1; }, 30s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ done"); }, 30s)) << summary();
  std::this_thread::sleep_for(2s);

  // The status item and one surface that tells of the error.
  const auto isErrorSurface = [](const std::string& n) {
    return n == "countdown-card" || n == "Quendix launcher";
  };
  std::vector<std::string> others;
  std::optional<std::string> errorSurface;
  for (const auto& n : mappedWindowsOfOurs()) {
    if (n == "quendix-status-item") continue;
    if (isErrorSurface(n) && !errorSurface) {
      errorSurface = n;
      continue;
    }
    others.push_back(n);
  }
  if (!others.empty()) screenshot("refused-" + name(target));
  EXPECT_TRUE(errorSurface) << "no error shown; mapped: " << joined(mappedWindowsOfOurs());
  EXPECT_TRUE(others.empty()) << "left on screen: " << joined(others);
  EXPECT_FALSE(logHas("→ recording")) << summary();

  // The card's Copy details, left of its blue Try again, hands over the
  // error, where it was met and its recovery, whatever was recorded.
  if (errorSurface == "countdown-card") {
    const auto card = visibleWindow("countdown-card");
    ASSERT_TRUE(card);
    const auto frame = windowGeometry(*card);
    const auto tryAgain = widestBlueRun(frame.x, frame.y, frame.width, frame.height);
    if (!tryAgain) screenshot("refused-card-" + name(target));
    ASSERT_TRUE(tryAgain) << "no Try again on the card";
    run("xdotool mousemove " +
        std::to_string(tryAgain->left - 8 - (tryAgain->right - tryAgain->left) / 2) + " " +
        std::to_string(tryAgain->y) + " click 1");
    const auto copied = [] {
      const auto text = clipboard();
      return text.starts_with("Error: ") && text.find("\nLocation: ") != std::string::npos &&
             text.find("\nRecovery: ") != std::string::npos;
    };
    EXPECT_TRUE(test::waitUntil(copied, 5s)) << "clipboard: " << clipboard();
  }

  // Dismissed, the error leaves the status item alone. Escape on the card
  // goes back to the launcher, which Escape closes.
  if (errorSurface) {
    if (auto window = visibleWindow(*errorSurface))
      run("xdotool windowactivate --sync " + *window + " key Escape");
    std::this_thread::sleep_for(1s);
    if (auto launcher = visibleWindow("Quendix launcher"))
      run("xdotool windowactivate --sync " + *launcher + " key Escape");
  }
  std::vector<std::string> left;
  const bool alone = test::waitUntil(
      [&] {
        left = mappedWindowsOfOurs();
        return left.size() == 1 && left.front() == "quendix-status-item";
      },
      5s);
  if (!alone) screenshot("refused-dismissed-" + name(target));
  EXPECT_TRUE(alone) << "after the error was dismissed: " << joined(left);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedStart,
                         ::testing::Values(Target::display, Target::window, Target::area,
                                           Target::device),
                         [](const auto& info) { return name(info.param); });

// ---- The panels over the dimming of a window recording -----------------

class NotesOverTheDimming : public SurfacesRoad, public ::testing::WithParamInterface<bool> {};

TEST_P(NotesOverTheDimming, TheNotesPanelLooksTheSameAsWithoutARecording) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  if (GetParam()) {
    ASSERT_NO_FATAL_FAILURE(startCompositor());
  }
  Logger logger(scratch / "xev.log", "road-logger", 700, 300);
  ASSERT_TRUE(logger.id());
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  key("alt+shift+n");
  std::optional<std::string> notes;
  ASSERT_TRUE(test::waitUntil([&] { return (notes = visibleWindow("Notes")).has_value(); }, 5s))
      << summary();
  // Away from the recorded window, and without the keyboard (no caret).
  run("xdotool windowmove --sync " + *notes + " 40 120");
  run("xdotool windowactivate --sync " + *logger.id());
  std::this_thread::sleep_for(1500ms);
  const auto frame = windowGeometry(*notes);
  ASSERT_GT(frame.width, 0);
  const auto before = screenPixels(frame.x, frame.y, frame.width, frame.height);
  ASSERT_FALSE(before.empty());

  ASSERT_NO_FATAL_FAILURE(openLauncherFrom(*logger.id()));
  ASSERT_NO_FATAL_FAILURE(startFromTheLauncher(Target::window, "road-logger"));
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  run("xdotool windowactivate --sync " + *logger.id());
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(visibleWindow("Notes")) << "the notes went away at the start";
  const auto now = windowGeometry(*notes);
  ASSERT_EQ(now.x, frame.x);
  ASSERT_EQ(now.y, frame.y);
  const auto during = screenPixels(frame.x, frame.y, frame.width, frame.height);
  ASSERT_EQ(during.size(), before.size());
  // The rounded corners show what lies behind the panel.
  constexpr int corner = 14;
  const auto inCorner = [&](int x, int y) {
    return (x < corner || x >= frame.width - corner) && (y < corner || y >= frame.height - corner);
  };
  std::size_t differing = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t at = (std::size_t(y) * frame.width + x) * 3;
      if (!inCorner(x, y) && before.compare(at, 3, during, at, 3) != 0) ++differing;
    }
  if (differing > 0) screenshot(std::string("notes-") + (GetParam() ? "composited" : "plain"));
  EXPECT_EQ(differing, 0u) << "of " << before.size() / 3 << " pixels of the notes panel";
}

INSTANTIATE_TEST_SUITE_P(Compositor, NotesOverTheDimming, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "composited" : "plain");
                         });

// ---- A recording of a fullscreen application ---------------------------

// Asks the window manager to make `window` fullscreen, as an application's
// own fullscreen switch does.
void makeFullscreen(const std::string& window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  constexpr std::uint32_t add = 1, fromApplication = 1;
  x11::sendToRoot(c, root, static_cast<xcb_window_t>(std::stoul(window)),
                  x11::internAtom(c, "_NET_WM_STATE"),
                  {add, x11::internAtom(c, "_NET_WM_STATE_FULLSCREEN"), 0, fromApplication});
  xcb_flush(c);
  xcb_disconnect(c);
}

// How many pixels of a rectangle of the screen differ from `background`
// (packed RGB) by more than a shade.
std::size_t pixelsUnlike(const WindowGeometry& frame, const std::string& background) {
  const std::string pixels = screenPixels(frame.x, frame.y, frame.width, frame.height);
  std::size_t unlike = 0;
  for (std::size_t at = 0; at + 2 < pixels.size(); at += 3) {
    for (int channel = 0; channel < 3; ++channel) {
      const int a = static_cast<unsigned char>(pixels[at + channel]);
      const int b = static_cast<unsigned char>(background[channel]);
      if (std::abs(a - b) > 8) {
        ++unlike;
        break;
      }
    }
  }
  return unlike;
}

class FullscreenApplication : public SurfacesRoad, public ::testing::WithParamInterface<bool> {};

TEST_P(FullscreenApplication, TheBarAndTheStatusItemStayInSightAndTheKeysStayWithTheApplication) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  if (GetParam()) {
    ASSERT_NO_FATAL_FAILURE(startCompositor());
  }
  Logger application(scratch / "xev.log", "road-fullscreen", 300, 200);
  ASSERT_TRUE(application.id());
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  int screenWidth = 0, screenHeight = 0;
  std::istringstream(run("xdotool getdisplaygeometry")) >> screenWidth >> screenHeight;
  // A request that comes while the manager is busy with the launcher's
  // windows may be lost: asked again, as a user would press the key again.
  const auto fullscreen = [&] {
    const auto g = windowGeometry(*application.id());
    return g.width == screenWidth && g.height == screenHeight;
  };
  for (int attempt = 0; attempt < 3 && !fullscreen(); ++attempt) {
    run("xdotool windowactivate --sync " + *application.id());
    ASSERT_NO_FATAL_FAILURE(makeFullscreen(*application.id()));
    test::waitUntil(fullscreen, 5s);
  }
  ASSERT_TRUE(fullscreen()) << "the window manager made no fullscreen window";

  ASSERT_NO_FATAL_FAILURE(openLauncherFrom(*application.id()));
  ASSERT_NO_FATAL_FAILURE(startFromTheLauncher(Target::display));
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  std::optional<std::string> bar;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (bar = visibleWindow("Quendix recording bar")).has_value(); }, 10s))
      << visibleWindowNames();
  // Go-live gave the keyboard back to the application, and the window
  // manager raised it; the user goes on typing in it.
  std::this_thread::sleep_for(1500ms);
  run("xdotool windowactivate --sync " + *application.id());
  std::this_thread::sleep_for(1s);
  application.mark();
  run("xdotool type --delay 30 qz");
  std::this_thread::sleep_for(500ms);

  const std::string shot = std::string("fullscreen-") + (GetParam() ? "composited" : "plain");
  screenshot(shot);
  const auto barFrame = windowGeometry(*bar);
  ASSERT_GT(barFrame.width, 0);
  EXPECT_TRUE(stopButtonLeft(barFrame).has_value())
      << "the bar's Stop button is not on screen; see quendix-road-" << shot << ".png";
  // The application's plain background, where none of ours lies.
  const std::string background = screenPixels(screenWidth / 2, screenHeight - 40, 1, 1);
  ASSERT_EQ(background.size(), 3u);
  const auto itemFrame = windowGeometry(*statusItem);
  ASSERT_GT(itemFrame.width, 0);
  EXPECT_GT(pixelsUnlike(itemFrame, background),
            std::size_t(itemFrame.width * itemFrame.height / 4))
      << "the status item is covered; see quendix-road-" << shot << ".png";
  EXPECT_EQ(run("xdotool getactivewindow"), *application.id())
      << "the keyboard left the application";
  EXPECT_TRUE(application.gotKey("q") && application.gotKey("z")) << application.received();

  key("alt+shift+s");
  EXPECT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();
}

INSTANTIATE_TEST_SUITE_P(Compositor, FullscreenApplication, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "composited" : "plain");
                         });

}  // namespace
}  // namespace quendix::road
