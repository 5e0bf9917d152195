#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "shell/StatusBarMenuController.h"
#include "shell/StatusMenuModel.h"
#include "support/StatusMenuSources.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Activity = AppStateModel::Activity;
using Kind = Activity::Kind;
using Action = StatusMenuAction;
using Item = StatusMenuItem;
using Date = std::chrono::system_clock::time_point;

// 2026-03-11 12:00 UTC.
const Date kNow = Date{} + std::chrono::seconds(1773230400);

StatusMenuInputs inputs(Activity activity) {
  StatusMenuInputs in;
  in.activity = activity;
  in.isSignedIn = true;
  in.isSetupComplete = true;
  in.bindings = ShortcutBinding::defaultBindings();
  in.now = kNow;
  in.appLocale = "en_GB";
  in.currentLocale = "en_GB";
  in.timeZone = "UTC";
  return in;
}

// One line per row: "title" or "-" for a separator, "#title" for a header,
// "(title)" when disabled, " [key]" with its key equivalent.
std::vector<std::string> rows(const StatusMenuDescription& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) {
    if (item.kind == Item::Kind::separator) {
      out.emplace_back("-");
      continue;
    }
    std::string row = item.kind == Item::Kind::header ? "#" + item.title
                      : item.enabled                  ? item.title
                                                      : "(" + item.title + ")";
    if (item.keyEquivalent) row += " [" + item.keyEquivalent->key + "]";
    out.push_back(row);
  }
  return out;
}

const Item& titled(const StatusMenuDescription& menu, const std::string& title) {
  for (const auto& item : menu.items)
    if (item.title == title) return item;
  ADD_FAILURE() << "no item " << title;
  static const Item none;
  return none;
}

using Rows = std::vector<std::string>;

TEST(StatusMenuModelTest, EachPhaseHasItsItems) {
  auto countdown = statusMenuDescription(inputs(Activity::countdown(3)));
  EXPECT_EQ(rows(countdown), (Rows{"#Recording starts in 3", "Cancel", "-", "Quit Quendix…"}));
  EXPECT_EQ(countdown.headerIndex, 0u);
  EXPECT_EQ(rows(statusMenuDescription(inputs(Activity::countdown(std::nullopt)))).front(),
            "#Starting recording…");

  auto recording = inputs(Activity::of(Kind::recording));
  recording.elapsedSeconds = 65;
  EXPECT_EQ(rows(statusMenuDescription(recording)),
            (Rows{"#● Recording · 1:05", "Pause [p]", "Stop and upload [s]", "Restart…",
                  "Delete recording…", "-", "Hide recording bar [h]", "Focus recording bar [b]",
                  "Notes [n]", "-", "Quit Quendix…"}));

  auto paused = recording;
  paused.activity = Activity::of(Kind::paused);
  EXPECT_EQ(rows(statusMenuDescription(paused))[0], "#❚❚ Paused · 1:05");
  EXPECT_EQ(rows(statusMenuDescription(paused))[1], "Resume [p]");

  // Saving disables what would act on the recording; focus, notes and quit stay.
  auto saving = recording;
  saving.activity = Activity::of(Kind::saving);
  EXPECT_EQ(rows(statusMenuDescription(saving)),
            (Rows{"#Saving recording…", "(Pause) [p]", "(Stop and upload) [s]", "(Restart…)",
                  "(Delete recording…)", "-", "(Hide recording bar) [h]", "Focus recording bar [b]",
                  "Notes [n]", "-", "Quit Quendix…"}));

  EXPECT_EQ(rows(statusMenuDescription(inputs(Activity::of(Kind::idle)))),
            (Rows{"New recording [r]", "-", "Notes [n]", "Settings… [,]", "Help", "-",
                  "Quit Quendix [q]"}));

  auto signedOut = inputs(Activity::of(Kind::idle));
  signedOut.isSignedIn = false;
  signedOut.isSetupComplete = false;
  EXPECT_EQ(rows(statusMenuDescription(signedOut)),
            (Rows{"Sign in…", "Finish setup…", "-", "Notes [n]", "Settings… [,]", "Help", "-",
                  "Quit Quendix [q]"}));
}

TEST(StatusMenuModelTest, QuitAsksFirstWithoutItsKeyDuringAnUpload) {
  auto idle = statusMenuDescription(inputs(Activity::of(Kind::idle)));
  EXPECT_EQ(titled(idle, "Quit Quendix").keyEquivalent,
            (MenuKeyEquivalent{"q", MenuKeyEquivalent::control}));

  auto upload = inputs(Activity::uploading(0.42));
  upload.runningUploadTimeLeft = "about 3 min left";
  upload.updateReadyToRestart = true;
  const auto menu = statusMenuDescription(upload);
  EXPECT_EQ(rows(menu), (Rows{"#Uploading · 42% · about 3 min left", "Show upload", "-",
                              "New recording [r]", "-", "Notes [n]", "Settings… [,]", "Help",
                              "-", "Quit Quendix…"}));
  EXPECT_EQ(rows(statusMenuDescription(inputs(Activity::uploading(std::nullopt))))[0],
            "#Uploading…");
  upload.runningUploadTimeLeft.reset();
  EXPECT_EQ(rows(statusMenuDescription(upload))[0], "#Uploading · 42%");
}

TEST(StatusMenuModelTest, RestartToUpdateOnlyAtRestWithAnUpdateWaiting) {
  auto in = inputs(Activity::of(Kind::idle));
  in.updateReadyToRestart = true;
  auto r = rows(statusMenuDescription(in));
  EXPECT_EQ(Rows(r.end() - 3, r.end()), (Rows{"-", "Restart to update", "Quit Quendix [q]"}));
  // A mandatory update, or a busy updater, is folded into the flag by the source.
  in.updateReadyToRestart = false;
  r = rows(statusMenuDescription(in));
  EXPECT_EQ(Rows(r.end() - 2, r.end()), (Rows{"-", "Quit Quendix [q]"}));
}

TEST(StatusMenuModelTest, KeyEquivalentsFollowTheBindings) {
  using M = MenuKeyEquivalent;
  struct Case {
    const char* name;
    ShortcutBinding binding;
    std::optional<M> expected;
  };
  const std::uint64_t optionShift = shortcut_modifier::option | shortcut_modifier::shift;
  const Case cases[] = {
      {"option-shift-p", {ShortcutAction::pauseResumeRecording, 35, optionShift, true},
       M{"p", M::alt | M::shift}},
      {"disabled", {ShortcutAction::pauseResumeRecording, 35, optionShift, false}, std::nullopt},
      {"no key", {ShortcutAction::pauseResumeRecording, kNoShortcutKey, optionShift, true},
       std::nullopt},
      {"space", {ShortcutAction::pauseResumeRecording, 49, shortcut_modifier::control, true},
       M{" ", M::control}},
      {"return", {ShortcutAction::pauseResumeRecording, 36, shortcut_modifier::command, true},
       M{"\r", M::super}},
      {"arrow", {ShortcutAction::pauseResumeRecording, 126, optionShift, true},
       M{"↑", M::alt | M::shift}},
      {"F5 has no character", {ShortcutAction::pauseResumeRecording, 96, optionShift, true},
       std::nullopt},
      {"outside the table", {ShortcutAction::pauseResumeRecording, 50, optionShift, true},
       std::nullopt},
      // Flags outside the four modifiers are dropped.
      {"caps lock flag", {ShortcutAction::pauseResumeRecording, 35, optionShift | 0x10000, true},
       M{"p", M::alt | M::shift}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusMenuKeyEquivalent({c.binding}, ShortcutAction::pauseResumeRecording),
              c.expected);
  }
  // The first binding of the action counts.
  EXPECT_EQ(statusMenuKeyEquivalent({ShortcutBinding::unset(ShortcutAction::pauseResumeRecording),
                                     ShortcutBinding::defaultBinding(
                                         ShortcutAction::pauseResumeRecording)},
                                    ShortcutAction::pauseResumeRecording),
            std::nullopt);
}

AppStateModel::PendingRecording kept(const std::string& id, Date createdAt) {
  return {id, createdAt, "/tmp/kept/" + id, false};
}

TEST(StatusMenuModelTest, KeptRecordingsHeaderNamesTheOldestWaitAfterSevenDays) {
  auto in = inputs(Activity::of(Kind::idle));
  // The list's first recording decides, however old the others are.
  in.pendingRecordings = {kept("a", kNow - 8 * 24h), kept("b", kNow - 1h)};
  auto menu = statusMenuDescription(in);
  EXPECT_EQ(rows(menu), (Rows{"New recording [r]", "-", "#2 recordings waiting since 3 Mar",
                              "Recording from 3 Mar, 12:00", "Recording from 11 Mar, 11:00", "-",
                              "Notes [n]", "Settings… [,]", "Help", "-", "Quit Quendix [q]"}));
  const Item& first = menu.items[3];
  EXPECT_EQ(first.indentation, 1);
  EXPECT_EQ(first.action, Action::none);
  ASSERT_EQ(first.submenu.size(), 4u);
  EXPECT_EQ(first.submenu[0].action, Action::uploadPending);
  EXPECT_EQ(first.submenu[1].action, Action::showPendingFiles);
  EXPECT_EQ(first.submenu[2].kind, Item::Kind::separator);
  EXPECT_EQ(first.submenu[3].title, "Delete recording…");
  EXPECT_EQ(first.submenu[3].representedObject, "a");

  in.pendingRecordings = {kept("a", kNow - 6 * 24h), kept("b", kNow - 30 * 24h)};
  EXPECT_EQ(rows(statusMenuDescription(in))[2], "#Waiting to upload");
  // Exactly seven days is not more than seven days.
  in.pendingRecordings = {kept("a", kNow - 7 * 24h)};
  EXPECT_EQ(rows(statusMenuDescription(in))[2], "#Waiting to upload");
  in.pendingRecordings = {kept("a", kNow - 7 * 24h - 1s)};
  EXPECT_EQ(rows(statusMenuDescription(in))[2], "#1 recording waiting since 4 Mar");

  // Signed out, kept recordings are not offered.
  in.isSignedIn = false;
  EXPECT_EQ(rows(statusMenuDescription(in))[0], "Sign in…");
  EXPECT_EQ(rows(statusMenuDescription(in))[1], "-");
}

TEST(StatusMenuModelTest, RecentRecordingsShowTheirLengthInWholeMinutes) {
  auto in = inputs(Activity::of(Kind::idle));
  // British English says "2 mins"; the plain language form is "2 min".
  in.appLocale = "en";
  auto recent = [](std::string title, std::optional<int> seconds) {
    return AppStateModel::RecentItem{"id-" + title, title, seconds,
                                     "https://app.quendix.test/v/" + title, kNow};
  };
  in.recent = {recent("Demo", 29), recent("Standup", std::nullopt), recent("Review", 89),
               recent("Walkthrough", 90), recent("Zero", 0)};
  const auto menu = statusMenuDescription(in);
  EXPECT_EQ(rows(menu), (Rows{"New recording [r]", "-", "#Recent", "Demo · 1 min", "Standup",
                              "Review · 1 min", "Walkthrough · 2 min", "Zero · 1 min", "-",
                              "Notes [n]", "Settings… [,]", "Help", "-", "Quit Quendix [q]"}));
  const Item& demo = menu.items[3];
  ASSERT_EQ(demo.submenu.size(), 2u);
  EXPECT_EQ(demo.submenu[0].title, "Open in Quendix");
  EXPECT_EQ(demo.submenu[0].action, Action::openRecent);
  EXPECT_EQ(demo.submenu[1].action, Action::copyRecentLink);
  EXPECT_EQ(demo.submenu[1].representedObject, "https://app.quendix.test/v/Demo");
  // The first header of the menu is the one that ticks.
  EXPECT_EQ(menu.headerIndex, 2u);
}

TEST(StatusMenuModelTest, LauncherMenuHoldsTheRestItemsWithoutATickingHeader) {
  auto in = inputs(Activity::of(Kind::idle));
  in.appLocale = "en";
  in.isSetupComplete = false;
  in.updateReadyToRestart = true;
  in.recent = {{"x", "Demo", 120, "https://app.quendix.test/v/x", kNow}};
  const auto menu = launcherMenuDescription(in);
  EXPECT_EQ(rows(menu), (Rows{"Notes [n]", "Finish setup…", "-", "#Recent", "Demo · 2 min", "-",
                              "Restart to update", "Quit Quendix [q]"}));
  EXPECT_FALSE(menu.headerIndex);
  in.isSignedIn = false;
  EXPECT_EQ(rows(launcherMenuDescription(in)),
            (Rows{"Notes [n]", "Finish setup…", "-", "Restart to update", "Quit Quendix [q]"}));
}

// --- The controller over a state model -------------------------------------

class StatusBarMenuControllerTest : public ::testing::Test {
 protected:
  StatusBarMenuControllerTest() {
    model.isSignedIn.set(true);
    model.requiredPermissionsGranted.set(true);
    model.hasAgreedToRecording.set(true);
  }

  StatusBarMenuController::Sources sources() {
    auto s = test::restingStatusMenuSources();
    s.bindings = [] { return ShortcutBinding::defaultBindings(); };
    s.isLauncherShown = [this] { return launcherShown; };
    s.appLocale = "en_GB";
    s.currentLocale = "en_GB";
    s.timeZone = "UTC";
    return s;
  }
  StatusBarMenuController::Actions actions() {
    StatusBarMenuController::Actions a;
    auto log = [this](std::string text) { return [this, text] { calls.push_back(text); }; };
    a.showLauncher = log("showLauncher");
    a.hideLauncher = log("hideLauncher");
    a.isSetupWindowVisible = [this] { return setupVisible; };
    a.showSetup = log("showSetup");
    a.showSignIn = log("showSignIn");
    a.focusRecordingBar = log("focusRecordingBar");
    a.closeCountdown = log("closeCountdown");
    a.cancelRecordingOnCountdown = log("cancelRecordingOnCountdown");
    a.resumeStoredUploads = log("resumeStoredUploads");
    a.showUploadCards = log("showUploadCards");
    a.requestQuit = log("requestQuit");
    a.revealInFileManager = [this](const std::filesystem::path& p) {
      calls.push_back("reveal " + p.string());
    };
    a.confirmDeletePending = [this](const AppStateModel::PendingRecording& r) {
      calls.push_back("confirmDeletePending " + r.id);
    };
    a.openURL = [this](const std::string& url) { calls.push_back("open " + url); };
    a.copyToClipboard = [this](const std::string& text) { calls.push_back("copy " + text); };
    a.showNeutralToast = [this](const std::string& title, const std::string& message) {
      calls.push_back("toast " + title + " / " + message);
    };
    return a;
  }
  void setRecording(Kind kind, std::int64_t elapsed) {
    model.activity.set(Activity::of(kind));
    model.elapsedSeconds.set(elapsed);
    loop.runPending();
  }

  MainLoop loop;
  VirtualClock clock{VirtualClock::TimePoint{} + std::chrono::hours(1), kNow};
  ScopedClock scoped{clock};
  design::RecordingAnnouncer announcer;
  AppStateModel model{{}, announcer};
  bool launcherShown = false;
  bool setupVisible = false;
  std::vector<std::string> calls;
  StatusBarMenuController controller{model, sources(), actions()};
};

TEST_F(StatusBarMenuControllerTest, FollowsTheModelOneRefreshPerTurn) {
  controller.install();
  EXPECT_EQ(controller.presentation.value().spokenValue, "Quendix");
  std::vector<StatusItemPresentation> seen;
  auto sub = controller.presentation.subscribeToChanges(
      [&](const StatusItemPresentation& p) { seen.push_back(p); });
  setRecording(Kind::recording, 65);
  ASSERT_EQ(seen.size(), 1u);  // not once for the activity and once for the time
  EXPECT_EQ(seen[0].title, "1:05");
  EXPECT_EQ(controller.spokenValue.value(), "Recording, 1 minute, 5 seconds");
  setRecording(Kind::recording, 80);
  EXPECT_EQ(controller.presentation.value().title, "1:20");
  EXPECT_EQ(controller.spokenValue.value(), "Recording, 1 minute, 5 seconds");

  // Signing out at rest raises the attention dot.
  setRecording(Kind::idle, 0);
  model.isSignedIn.set(false);
  loop.runPending();
  EXPECT_EQ(controller.presentation.value().dot, StatusItemPresentation::Dot::attention);
  EXPECT_EQ(controller.spokenValue.value(), "Quendix, needs attention");
}

TEST_F(StatusBarMenuControllerTest, ClicksToggleTheLauncherAtRestElseOpenTheMenu) {
  EXPECT_FALSE(controller.click(false));
  launcherShown = true;
  EXPECT_FALSE(controller.click(false));
  EXPECT_TRUE(controller.click(true));
  EXPECT_EQ(calls, (std::vector<std::string>{"showLauncher", "hideLauncher"}));
  model.activity.set(Activity::countdown(2));
  EXPECT_TRUE(controller.click(false));
}

TEST_F(StatusBarMenuControllerTest, RecordingHeaderTicksWhileOpenOthersStayAsBuilt) {
  setRecording(Kind::recording, 65);
  const auto menu = controller.menuWillOpen();
  EXPECT_EQ(controller.headerTitle.value(), "● Recording · 1:05");
  model.elapsedSeconds.set(66);
  clock.advance(500ms);
  loop.runPending();
  EXPECT_EQ(controller.headerTitle.value(), "● Recording · 1:06");
  // Saving shows without reopening.
  model.activity.set(Activity::of(Kind::saving));
  clock.advance(500ms);
  loop.runPending();
  EXPECT_EQ(controller.headerTitle.value(), "Saving recording…");
  controller.menuDidClose();
  EXPECT_FALSE(controller.isHeaderTicking());

  // The countdown's header does not count down while the menu stays open.
  model.activity.set(Activity::countdown(3));
  controller.menuWillOpen();
  EXPECT_EQ(controller.headerTitle.value(), "Recording starts in 3");
  model.activity.set(Activity::countdown(2));
  clock.advance(1s);
  loop.runPending();
  EXPECT_EQ(controller.headerTitle.value(), "Recording starts in 3");
  controller.menuDidClose();
}

TEST_F(StatusBarMenuControllerTest, ActionsReachTheirOwners) {
  model.pendingRecordings.set({kept("rec-1", kNow - 1h), kept("rec-2", kNow - 2h)});
  controller.perform(Action::uploadPending, "rec-2");
  controller.perform(Action::showPendingFiles, "rec-1");
  controller.perform(Action::deletePending, "rec-2");
  // An id no longer kept does nothing.
  controller.perform(Action::showPendingFiles, "gone");
  controller.perform(Action::deletePending, std::nullopt);
  controller.perform(Action::openRecent, "https://app.quendix.test/v/x");
  controller.perform(Action::copyRecentLink, "https://app.quendix.test/v/x");
  controller.perform(Action::cancelCountdown);
  controller.perform(Action::signIn);
  setupVisible = true;
  controller.perform(Action::signIn);
  controller.perform(Action::quit);
  controller.perform(Action::focusRecordingBar);
  EXPECT_EQ(calls.back(), "requestQuit");  // the focus waits for the menu to close
  loop.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "resumeStoredUploads", "showUploadCards", "reveal /tmp/kept/rec-1",
                       "confirmDeletePending rec-2", "open https://app.quendix.test/v/x",
                       "copy https://app.quendix.test/v/x",
                       "toast Link copied / Only people in this workspace can open it.",
                       "closeCountdown", "cancelRecordingOnCountdown", "showSignIn", "showSetup",
                       "requestQuit", "focusRecordingBar"}));
}

}  // namespace
}  // namespace quendix
