// The road's end: the upload card after Stop and the editor link it opens,
// and the first run from an empty profile through setup and a sign-in the
// test finishes as the browser. The program's browser is a script that
// writes down each address it is given.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RoadSupport.h"
#include "account/KeychainService.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"

namespace quendix {
namespace {

using namespace road;

class OnboardingRoad : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    standInOpener();
  }

  // The addresses the program asked the browser to open, in order.
  std::vector<std::string> openedURLs() const { return openedArguments(); }

  // Signed in, a display recording started from the open-recorder key.
  void startRecordingSignedIn(nlohmann::json defaults = nlohmann::json::object()) {
    ASSERT_NO_FATAL_FAILURE(startServiceSignedIn(std::move(defaults)));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
        << summary();
    key("alt+shift+r");
    ASSERT_TRUE(
        test::waitUntil([&] { return log().find("→ recording") != std::string::npos; }, 20s))
        << summary();
  }

  // No session in the keyring, these settings, and the program started
  // from there: setup opens first.
  void startFromEmptyProfile(nlohmann::json defaults, std::optional<std::string>& setup) {
    ASSERT_NO_FATAL_FAILURE(startService());
    KeychainService(
        std::make_shared<SecretServiceCredentialStore>(SecretServiceCredentialStore::Settings{}))
        .clearAllSecrets();
    writeDefaults(std::move(defaults));
    program = std::make_unique<Child>(std::vector<std::string>{QUENDIX_RECORDER}, env,
                                      scratch / "program.log");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(
        test::waitUntil([&] { return (setup = visibleWindow("Set up Quendix")).has_value(); }, 20s))
        << "shown: " << visibleWindowNames() << "\n"
        << summary();
  }

  // The test as the browser: the sign-in page hands back a quendix:// link,
  // which the desktop gives to a second process of the program.
  void finishSignInInTheBrowser(const std::string& page) {
    const std::string callback = run("curl -s -D - -o /dev/null '" + page +
                                     "' | sed -n 's/^X-Quendix-Callback: //Ip' | tr -d '\\r'");
    ASSERT_TRUE(callback.starts_with("quendix://auth?")) << callback;
    Child second({QUENDIX_RECORDER, callback}, env, scratch / "second.log");
    ASSERT_TRUE(second.waitForExit(10s));
    EXPECT_EQ(second.exitCode(), 0);
  }

  // Signed in, a recording of a few seconds stopped through the status
  // menu (its header, then Stop) and uploaded without opening its editor;
  // back once its card, and with it the upload's activity, has gone.
  void uploadARecordingStoppedFromTheMenu() {
    ASSERT_NO_FATAL_FAILURE(startRecordingSignedIn({{"openRecordingWhenUploaded", false}}));
    std::this_thread::sleep_for(4s);
    click(*statusItem);
    std::this_thread::sleep_for(1s);
    key("Down Down Return");
    ASSERT_TRUE(test::waitUntil(
        [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
        << summary();
    std::this_thread::sleep_for(8s);
  }

  // Signed in, one recording uploaded without opening its editor, then
  // opened from the status menu's recent list.
  void openTheRecentRecording() {
    ASSERT_NO_FATAL_FAILURE(uploadARecordingStoppedFromTheMenu());
    ASSERT_FALSE(visibleWindow("Quendix notices")) << "a notice before anything was opened";

    run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
    std::this_thread::sleep_for(1s);
    key("Down Down Right");
    std::this_thread::sleep_for(500ms);
    key("Return");
    ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 10s)) << summary();
  }

  static std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  // The centres, in screen coordinates, of the link-coloured texts on the
  // row of `window` that holds exactly three of them, the last at least
  // twice as wide as each of the others ("Terms · Privacy · Security and
  // trust"); empty when no row does.
  static std::vector<std::pair<int, int>> agreementLinks(const std::string& window) {
    const auto frame = windowGeometry(window);
    const std::string pixels = screenPixels(frame.x, frame.y, frame.width, frame.height);
    std::vector<std::pair<int, int>> best;
    int bestCount = 0;
    for (int row = 0; row < frame.height; ++row) {
      std::vector<std::pair<int, int>> runs;
      int count = 0;
      for (int column = 0; column < frame.width; ++column) {
        const std::size_t at = (std::size_t(row) * frame.width + column) * 3;
        if (at + 3 > pixels.size()) break;
        const auto r = static_cast<unsigned char>(pixels[at]);
        const auto g = static_cast<unsigned char>(pixels[at + 1]);
        const auto b = static_cast<unsigned char>(pixels[at + 2]);
        if (b <= 180 || r >= 120 || g >= 140) continue;
        ++count;
        // A space within a link is narrower than the dot between two.
        if (!runs.empty() && column - runs.back().second <= 8)
          runs.back().second = column;
        else
          runs.emplace_back(column, column);
      }
      if (runs.size() != 3) continue;
      const auto width = [](const std::pair<int, int>& run) { return run.second - run.first; };
      if (width(runs[2]) < 2 * width(runs[0]) || width(runs[2]) < 2 * width(runs[1])) continue;
      if (count <= bestCount) continue;
      bestCount = count;
      best.clear();
      for (const auto& run : runs)
        best.emplace_back(frame.x + (run.first + run.second) / 2, frame.y + row);
    }
    return best;
  }

  // The widest run of the primary buttons' blue in a window.
  static std::optional<BlueRun> blueButtonIn(const std::string& window) {
    const auto frame = windowGeometry(window);
    return widestBlueRun(frame.x, frame.y, frame.width, frame.height);
  }
  static bool overlap(const WindowGeometry& a, const WindowGeometry& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
  }
  static std::string describe(const WindowGeometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
           "+" + std::to_string(g.y);
  }

  // The visible windows of the program's panels.
  static std::set<std::string> visiblePanels() {
    std::istringstream in(searchWindows("--onlyvisible --name '^Quendix panel$'"));
    std::set<std::string> ids;
    for (std::string id; std::getline(in, id);)
      if (!id.empty()) ids.insert(id);
    return ids;
  }
  // A panel shown within `timeout` that is not among `before`.
  static std::optional<std::string> newPanel(const std::set<std::string>& before,
                                             std::chrono::milliseconds timeout) {
    std::optional<std::string> shown;
    test::waitUntil(
        [&] {
          for (const auto& id : visiblePanels())
            if (!before.contains(id)) shown = id;
          return shown.has_value();
        },
        timeout);
    return shown;
  }
};

TEST_F(OnboardingRoad, AfterStopTheCardRisesInTheTraysCornerAndOpensTheEditorOnceUploaded) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"openRecordingWhenUploaded", true}}));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();

  // A display recording of a few seconds from the open-recorder key.
  key("alt+shift+r");
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; }, 20s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return log().find("→ recording") != std::string::npos; }, 20s))
      << summary();
  std::this_thread::sleep_for(4s);
  const auto panelsBefore = visiblePanels();
  // The service takes its time over the completion, long enough to see
  // the card before it is done.
  run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                  "'[{\"method\":\"POST\",\"path\":\".*/recording/v2/[^/]+/complete\","
                  "\"action\":\"none\",\"delay_ms\":3000,\"times\":1}]' ") +
      kServiceBase + "/__control/faults");

  // Stop through the status menu, which hands the keyboard back once closed.
  click(*statusItem);
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  std::this_thread::sleep_for(500ms);
  const std::string activeAfterMenu = run("xdotool getactivewindow");

  // The card comes up in the tray's corner, beside the status item's edge
  // of the screen, 12 px from the screen's top and side.
  const auto card = newPanel(panelsBefore, 20s);
  ASSERT_TRUE(card) << "shown: " << visibleWindowNames() << "\n" << summary();
  const auto cardGeometry = windowGeometry(*card);
  const auto itemGeometry = windowGeometry(*statusItem);
  ASSERT_GT(cardGeometry.width, 0);
  int screenWidth = 0, screenHeight = 0;
  std::istringstream(run("xdotool getdisplaygeometry")) >> screenWidth >> screenHeight;
  const bool trayOnTheRight = itemGeometry.x + itemGeometry.width / 2 > screenWidth / 2;
  EXPECT_LE(cardGeometry.y, itemGeometry.y + itemGeometry.height + 12 + 2)
      << "the card is not at the top of the screen";
  if (trayOnTheRight)
    EXPECT_NEAR(cardGeometry.x + cardGeometry.width, screenWidth - 12, 2);
  else
    EXPECT_NEAR(cardGeometry.x, 12, 2);
  EXPECT_EQ(run("xdotool getactivewindow"), activeAfterMenu) << "the card took the focus";

  // Done: the completion reached the service, and the editor link reached
  // the browser, an address on the service's web host that opens the
  // recording's editor.
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 20s)) << "nothing was opened\n"
                                                                           << summary();
  const std::string editor = openedURLs().back();
  // The card, done as the link opened, goes a little later.
  EXPECT_TRUE(visiblePanels().contains(*card));
  EXPECT_TRUE(test::waitUntil([&] { return !visiblePanels().contains(*card); }, 10s))
      << "the done card stayed";
  EXPECT_TRUE(editor.starts_with(std::string(kServiceBase) + "/")) << editor;
  EXPECT_EQ(run("curl -s -o /dev/null -w '%{http_code}' '" + editor + "'"), "200") << editor;
  EXPECT_NE(run("curl -s '" + editor + "'").find("<h1 id=\"editor\">rec-1</h1>"), std::string::npos)
      << editor;
  EXPECT_TRUE(program->running());
}

TEST_F(OnboardingRoad, AFinishedUploadIsInTheStatusMenusRecentListAndOpensItsEditor) {
  // Only the menu opens the recording.
  ASSERT_NO_FATAL_FAILURE(uploadARecordingStoppedFromTheMenu());
  ASSERT_TRUE(openedURLs().empty()) << "opened before asked: " << openedURLs().front();

  // The menu at rest: New recording, then the recent list; the recording's
  // entry opens a submenu whose first item opens it through the browser.
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Down Down Right");
  std::this_thread::sleep_for(500ms);
  key("Return");
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 10s))
      << "the recent list opened nothing\n"
      << summary();
  const std::string editor = openedURLs().back();
  EXPECT_TRUE(editor.starts_with(std::string(kServiceBase) + "/")) << editor;
  EXPECT_NE(run("curl -s '" + editor + "'").find("<h1 id=\"editor\">rec-1</h1>"), std::string::npos)
      << editor;
}

TEST_F(OnboardingRoad, WithNoBrowserTheDoneCardStaysBesideTheNotesWithTheEditorsButton) {
  standInOpener(3);
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"openRecordingWhenUploaded", true}}));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << summary();
  // The speaker notes stay up through the recording and after it.
  key("alt+shift+n");
  std::optional<std::string> notes;
  ASSERT_TRUE(test::waitUntil([&] { return (notes = visibleWindow("Notes")).has_value(); }, 5s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([&] { return log().find("→ recording") != std::string::npos; }, 20s))
      << summary();
  std::this_thread::sleep_for(4s);
  const auto panelsBefore = visiblePanels();
  click(*statusItem);
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  const auto card = newPanel(panelsBefore, 20s);
  ASSERT_TRUE(card) << "shown: " << visibleWindowNames() << "\n" << summary();
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 20s)) << summary();

  // No browser took the editor: the done card stays, clear of the status
  // item and of the Notes panel's header, with the editor's button.
  std::this_thread::sleep_for(6s);
  ASSERT_TRUE(visiblePanels().contains(*card)) << "the card went as if the editor had opened";
  screenshot("done-card-no-browser");
  const auto cardFrame = windowGeometry(*card);
  if (const auto shownNotes = visibleWindow("Notes")) {
    const auto notesFrame = windowGeometry(*shownNotes);
    EXPECT_FALSE(overlap(cardFrame, notesFrame))
        << "card " << describe(cardFrame) << " over the notes " << describe(notesFrame);
  }
  const auto itemFrame = windowGeometry(*statusItem);
  EXPECT_FALSE(overlap(cardFrame, itemFrame))
      << "card " << describe(cardFrame) << " over the status item " << describe(itemFrame);
  const auto open = blueButtonIn(*card);
  ASSERT_TRUE(open) << "no Open in Quendix on the card";

  // Its button asks the opener again, with the Notes panel still up.
  const auto askedBefore = openedURLs().size();
  run("xdotool mousemove " + std::to_string(open->centreX()) + " " + std::to_string(open->y) +
      " click 1");
  EXPECT_TRUE(test::waitUntil([&] { return openedURLs().size() > askedBefore; }, 5s))
      << "the card's button opened nothing\n"
      << summary();
}

// The part of a shaped window that shows (the toasts of the notices
// window, whose clear rest lets everything through), on the screen.
WindowGeometry shownPart(const std::string& window) {
  const auto frame = windowGeometry(window);
  WindowGeometry part;
  const std::string extents =
      run("xwininfo -shape -id " + window + " | sed -n 's/.*Bounding shape extents: *//p'");
  if (std::sscanf(extents.c_str(), "-geometry %dx%d+%d+%d", &part.width, &part.height, &part.x,
                  &part.y) != 4)
    return frame;
  part.x += frame.x;
  part.y += frame.y;
  return part;
}

TEST_F(OnboardingRoad, WithNoBrowserTheToastStandsBesideTheDoneCardAndTheLauncherMovesItAside) {
  standInOpener(3);
  ASSERT_NO_FATAL_FAILURE(startRecordingSignedIn({{"openRecordingWhenUploaded", true}}));
  std::this_thread::sleep_for(4s);
  const auto panelsBefore = visiblePanels();
  click(*statusItem);
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  const auto card = newPanel(panelsBefore, 20s);
  ASSERT_TRUE(card) << "shown: " << visibleWindowNames() << "\n" << summary();
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  // The editor did not open, so the done card stays; the recent list's
  // link fails too: the toast says so beside the card, and stays until it
  // is used.
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 20s)) << summary();
  std::this_thread::sleep_for(2s);
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Down Down Right");
  std::this_thread::sleep_for(500ms);
  key("Return");
  std::optional<std::string> notice;
  ASSERT_TRUE(
      test::waitUntil([&] { return (notice = visibleWindow("Quendix notices")).has_value(); }, 20s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(10s);
  screenshot("toast-beside-done-card");
  ASSERT_TRUE(visibleWindow("Quendix notices")) << "the toast went before its link was copied";
  const auto toastPart = shownPart(*notice);
  const auto cardFrame = windowGeometry(*card);
  EXPECT_FALSE(overlap(toastPart, cardFrame))
      << "toast " << describe(toastPart) << " over the card " << describe(cardFrame);
  const auto itemFrame = windowGeometry(*statusItem);
  EXPECT_FALSE(overlap(toastPart, itemFrame))
      << "toast " << describe(toastPart) << " over the status item " << describe(itemFrame);

  // The launcher opens under the status item: the card leaves it clear (or
  // waits out of sight), and the toast keeps clear of both.
  click(*statusItem);
  std::optional<std::string> launcher;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (launcher = visibleWindow("Quendix launcher")).has_value(); }, 10s))
      << summary();
  std::this_thread::sleep_for(1500ms);
  screenshot("launcher-over-done-card");
  const auto launcherFrame = windowGeometry(*launcher);
  if (visiblePanels().contains(*card)) {
    const auto movedCard = windowGeometry(*card);
    EXPECT_FALSE(overlap(movedCard, launcherFrame))
        << "card " << describe(movedCard) << " under the launcher " << describe(launcherFrame);
    EXPECT_FALSE(overlap(shownPart(*notice), movedCard));
  }
  EXPECT_FALSE(overlap(shownPart(*notice), launcherFrame))
      << "toast " << describe(shownPart(*notice)) << " over the launcher "
      << describe(launcherFrame);
}

TEST_F(OnboardingRoad, WithNoBrowserTheRecentListsOpenSaysSoUnderTheStatusItem) {
  standInOpener(3);
  ASSERT_NO_FATAL_FAILURE(openTheRecentRecording());
  std::optional<std::string> notice;
  ASSERT_TRUE(
      test::waitUntil([&] { return (notice = visibleWindow("Quendix notices")).has_value(); }, 5s))
      << "the failure was not shown\nshown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(500ms);
  screenshot("recent-no-browser");
  const auto noticeFrame = windowGeometry(*notice);
  const auto itemFrame = windowGeometry(*statusItem);
  EXPECT_FALSE(overlap(noticeFrame, itemFrame))
      << "notice " << describe(noticeFrame) << " over the status item " << describe(itemFrame);
}

TEST_F(OnboardingRoad, AnOpenerThatGivesUpAfterSixSecondsStillGetsItsNotice) {
  // The system's xdg-open takes about 5 s to give up without a file
  // manager; a loaded machine slows a browser's refusal as much.
  standInOpener(3, 6);
  ASSERT_NO_FATAL_FAILURE(openTheRecentRecording());
  const auto handedOff = std::chrono::steady_clock::now();
  std::optional<std::string> notice;
  ASSERT_TRUE(
      test::waitUntil([&] { return (notice = visibleWindow("Quendix notices")).has_value(); }, 30s))
      << "the late failure was not shown\nshown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_GE(std::chrono::steady_clock::now() - handedOff, 5s)
      << "a notice before the opener gave up";
}

TEST_F(OnboardingRoad, TheToursSubtitlesShowEachLineWithinASecondOfItsStart) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"tour.showsSubtitles", true}}));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << summary();
  // The status menu's Help plays the tour (the menu at rest ends with Help
  // and Quit).
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Up Up Return");
  std::optional<std::string> tour;
  ASSERT_TRUE(
      test::waitUntil([&] { return (tour = visibleWindow("Quendix tour")).has_value(); }, 10s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();

  // The video: where the test pattern's saturated colours are.
  const auto window = windowGeometry(*tour);
  int left = window.width, right = -1, top = window.height, bottom = -1;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto pixels = screenPixels(window.x, window.y, window.width, window.height);
        for (int y = 0; y < window.height; ++y)
          for (int x = 0; x < window.width; ++x) {
            const std::size_t at = (std::size_t(y) * window.width + x) * 3;
            if (at + 3 > pixels.size()) continue;
            const auto r = static_cast<unsigned char>(pixels[at]);
            const auto g = static_cast<unsigned char>(pixels[at + 1]);
            const auto b = static_cast<unsigned char>(pixels[at + 2]);
            if (std::max({r, g, b}) - std::min({r, g, b}) < 180) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
        return right - left > 100 && bottom - top > 60;
      },
      10s))
      << summary();
  // The subtitle area: the middle of the video's bottom quarter, below the
  // pattern's white counter, where only the caption's text is white.
  const int bandX = window.x + left + (right - left) * 3 / 10;
  const int bandWidth = (right - left) * 4 / 10;
  const int bandY = window.y + top + (bottom - top) * 3 / 4;
  const int bandHeight = bottom - top - (bottom - top) * 3 / 4;
  const auto captionShown = [&] {
    const auto pixels = screenPixels(bandX, bandY, bandWidth, bandHeight);
    // The caption: white text on its darkened plate; the pattern's bars
    // there are bright and saturated.
    int white = 0, dark = 0, all = 0;
    for (std::size_t at = 0; at + 3 <= pixels.size(); at += 3, ++all) {
      const auto r = static_cast<unsigned char>(pixels[at]);
      const auto g = static_cast<unsigned char>(pixels[at + 1]);
      const auto b = static_cast<unsigned char>(pixels[at + 2]);
      if (r > 225 && g > 225 && b > 225) ++white;
      if (std::max({r, g, b}) < 90) ++dark;
    }
    return white >= 20 && dark * 20 >= all;
  };

  // The first line starts at 1.60 s; the second ends at 11.31 s and the
  // third starts at 12.51 s: from the first line on, the caption goes for
  // that gap and comes back with the third line, each within a second.
  using Clock = std::chrono::steady_clock;
  ASSERT_TRUE(test::waitUntil(captionShown, 15s)) << "no caption\n" << summary();
  const auto first = Clock::now();
  screenshot("tour-subtitle");
  std::optional<double> gone, back;
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - first).count(); };
  std::string seen;  // the samples, for a failure message
  while (since() < 16 && !back) {
    const bool shown = captionShown();
    const double at = since();
    seen += std::to_string(at).substr(0, 4) + (shown ? "+ " : "- ");
    if (!shown && !gone && at > 5) gone = at;
    if (shown && gone) back = at;
  }
  if (!back) screenshot("tour-subtitle-end");
  ASSERT_TRUE(gone) << "the caption never went between the second and third lines: " << seen;
  ASSERT_TRUE(back) << "the third line never showed: " << seen;
  EXPECT_NEAR(*gone, 11.31 - 1.60, 1.0);
  EXPECT_NEAR(*back, 12.51 - 1.60, 1.0);
}

TEST_F(OnboardingRoad, ARecordingStoppedAtOnceLeavesTheTooShortNoticeAndNoCard) {
  ASSERT_NO_FATAL_FAILURE(startRecordingSignedIn());
  const auto panelsBefore = visiblePanels();
  // The bar comes to the front just after going live, which closes a menu
  // opened in the same moment; the stop still comes well within the
  // too-short time.
  std::this_thread::sleep_for(700ms);
  click(*statusItem);
  // The menu has no name to wait on; it takes the keyboard once mapped.
  std::this_thread::sleep_for(500ms);
  key("Down Down Return");

  // One new panel, the notice, 360 px wide; it goes by itself, and nothing
  // reached the service's completion.
  const auto notice = newPanel(panelsBefore, 10s);
  ASSERT_TRUE(notice) << "shown: " << visibleWindowNames() << "\n" << summary();
  const auto geometry = windowGeometry(*notice);
  EXPECT_EQ(geometry.width, 360);
  EXPECT_TRUE(test::waitUntil([&] { return !visiblePanels().contains(*notice); }, 10s));
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
  EXPECT_TRUE(program->running());
}

TEST_F(OnboardingRoad, FromAnEmptyProfileSetupOpensAndASignInFromTheBrowserSignsIn) {
  std::optional<std::string> setup;
  ASSERT_NO_FATAL_FAILURE(startFromEmptyProfile(nlohmann::json::object(), setup));
  EXPECT_FALSE(visibleWindow("Quendix launcher")) << "the launcher came before setup";

  // Return presses the setup page's default, the account's sign-in, which
  // sends the browser to the service's sign-in page.
  run("xdotool windowactivate --sync " + *setup + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 10s))
      << "the browser was not asked\n"
      << summary();
  const std::string page = openedURLs().back();
  ASSERT_TRUE(page.starts_with(std::string(kServiceBase) + "/auth/desktop-login?")) << page;
  ASSERT_NO_FATAL_FAILURE(finishSignInInTheBrowser(page));

  // Signed in, the session kept in the keyring's login collection: the
  // shell's welcome, and the account row asks the service for the user's
  // team; setup stays for the steps still open.
  ASSERT_TRUE(
      test::waitUntil([&] { return log().find("Signed in as user-1@") != std::string::npos; }, 10s))
      << summary();
  ASSERT_TRUE(test::waitUntil(
      [&] { return log().find("Successfully retrieved user team") != std::string::npos; }, 10s))
      << summary();
  EXPECT_TRUE(visibleWindow("Set up Quendix").has_value());
  EXPECT_TRUE(program->running());
}

TEST_F(OnboardingRoad, WithNoBrowserTheSignInStepSaysSoAndItsLinkSignsInOnceCopied) {
  standInOpener(3);
  std::optional<std::string> setup;
  ASSERT_NO_FATAL_FAILURE(startFromEmptyProfile(nlohmann::json::object(), setup));
  const auto signIn = blueButtonIn(*setup);
  ASSERT_TRUE(signIn) << "no Sign in button";
  run("xdotool windowactivate --sync " + *setup + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 10s)) << summary();
  const std::string page = openedURLs().back();

  // The step now leads with the link: its blue button, in the sign-in row's
  // place, copies the page the browser never got.
  std::optional<BlueRun> copy;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        copy = blueButtonIn(*setup);
        return copy && (copy->left != signIn->left || copy->right != signIn->right);
      },
      10s))
      << "no way on offered\n"
      << summary();
  screenshot("setup-no-browser");
  run("xdotool mousemove " + std::to_string(copy->centreX()) + " " + std::to_string(copy->y) +
      " click 1");
  ASSERT_TRUE(test::waitUntil([&] { return clipboard() == page; }, 5s))
      << "clipboard: " << clipboard() << "\n"
      << summary();
  EXPECT_EQ(openedURLs().size(), 1u) << "the copy opened nothing";

  // Pasted into a browser, the link still signs in.
  ASSERT_NO_FATAL_FAILURE(finishSignInInTheBrowser(page));
  EXPECT_TRUE(
      test::waitUntil([&] { return log().find("Signed in as user-1@") != std::string::npos; }, 10s))
      << summary();
}

TEST_F(OnboardingRoad, WithNoBrowserSetupsTermsPrivacyAndSecurityLinksEachSaySo) {
  standInOpener(3);
  // Signed in and past the tour: setup opens at the agreement, with its
  // links.
  std::optional<std::string> setup;
  ASSERT_NO_FATAL_FAILURE(openSetupSignedInPastTheTour(setup));
  // The agreement is the page's last section: a page that opened scrolled
  // up (a permission still being checked shows first) is scrolled down to it.
  run("xdotool mousemove --window " + *setup + " 300 300 click --repeat 15 --delay 20 5");
  std::vector<std::pair<int, int>> links;
  if (!test::waitUntil([&] { return (links = agreementLinks(*setup)).size() == 3; }, 10s)) {
    screenshot("setup-links");
    FAIL() << "no Terms, Privacy and Security and trust links on the setup window";
  }

  // Each link the browser does not open says so, with the link to copy.
  // Right to left: the notices rise from below the links' middle.
  const std::string paths[] = {"/terms", "/privacy", "/security"};
  const auto notices = [&] { return countOf(log(), "Your browser didn\u2019t open"); };
  std::size_t clicked = 0;
  for (std::size_t i = 3; i-- > 0;) {
    SCOPED_TRACE(paths[i]);
    run("xdotool mousemove " + std::to_string(links[i].first) + " " +
        std::to_string(links[i].second) + " click 1");
    ++clicked;
    ASSERT_TRUE(test::waitUntil([&] { return openedURLs().size() == clicked; }, 10s))
        << "the link was not handed to the browser\n"
        << summary();
    EXPECT_TRUE(openedURLs().back().ends_with(paths[i])) << openedURLs().back();
    EXPECT_TRUE(test::waitUntil([&] { return notices() == clicked; }, 10s))
        << "the failure was not said\n"
        << summary();
  }
  screenshot("setup-links-not-opened");
}

TEST_F(OnboardingRoad, AfterFirstRunTheToastLeavesTheLauncherUncovered) {
  std::optional<std::string> setup;
  // Agreed and past the tour already: signing in completes setup.
  ASSERT_NO_FATAL_FAILURE(startFromEmptyProfile(
      {{"recordingConsent.agreements", {{"user-1", 1}}}, {"tour.seenVersion", 1}}, setup));
  run("xdotool windowactivate --sync " + *setup + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !openedURLs().empty(); }, 10s)) << summary();
  ASSERT_NO_FATAL_FAILURE(finishSignInInTheBrowser(openedURLs().back()));
  ASSERT_TRUE(
      test::waitUntil([&] { return log().find("Signed in as user-1@") != std::string::npos; }, 10s))
      << summary();

  // Setup complete: Return opens the recorder, with the first-run toast.
  std::this_thread::sleep_for(1s);
  run("xdotool windowactivate --sync " + *setup + " key Return");
  std::optional<std::string> launcher, toast;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        launcher = visibleWindow("Quendix launcher");
        toast = visibleWindow("Quendix notices");
        return launcher && toast;
      },
      10s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(700ms);
  screenshot("first-run-launcher");
  const auto launcherFrame = windowGeometry(*launcher);
  const auto toastFrame = windowGeometry(*toast);
  const auto item = visibleWindow("quendix-status-item");
  ASSERT_TRUE(item);
  const auto itemFrame = windowGeometry(*item);
  EXPECT_FALSE(overlap(toastFrame, launcherFrame))
      << "toast " << describe(toastFrame) << " over the launcher " << describe(launcherFrame);
  EXPECT_FALSE(overlap(toastFrame, itemFrame))
      << "toast " << describe(toastFrame) << " over the status item " << describe(itemFrame);
}

}  // namespace
}  // namespace quendix
