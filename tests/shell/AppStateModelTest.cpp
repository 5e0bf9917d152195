#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/hotkeys/fake/FakeHotKeyCenter.h"
#include "shell/AppStateModel.h"
#include "shell/RecentRecordingsStore.h"
#include "shell/ShortcutManager.h"
#include "shell/UploadCardShellState.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Activity = AppStateModel::Activity;
using Kind = Activity::Kind;
using Phase = RecordingSession::Phase;
using Snapshot = RecordingSessionCenter::Snapshot;
using StoreState = PendingUploadStore::ActiveUploadState;
using Priority = design::Announcer::Priority;

PendingUploadEntry entry(std::string id, bool failed = false) {
  PendingUploadEntry e;
  e.manifest.recordingId = id;
  e.manifest.createdAt = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
  if (failed) e.manifest.lastError = "network";
  e.directory = "/kept/" + id;
  return e;
}

// The services the model follows, as plain fields a test sets.
class AppStateModelTest : public ::testing::Test {
 protected:
  AppStateModel::Services services() {
    AppStateModel::Services s;
    s.isSignedIn = [this] { return signedIn; };
    s.userId = [this] { return user; };
    s.accountEmail = [this] { return accountEmail; };
    s.hasAgreedToRecording = [this](const std::optional<std::string>& id) {
      return id.has_value() && agreed;
    };
    s.recentItems = [this] { return recentItems; };
    s.hasRequiredPermissions = [this] { return permissionsGranted; };
    s.runningUploadId = [this] { return runningJob; };
    s.activeUploadState = [this] { return storeState; };
    s.pendingEntries = [this] { return entries; };
    s.setRecordingShortcutsActive = [this](bool active) { shortcutCalls.push_back(active); };
    s.notifications = &notifications;
    s.live = &live;
    s.updateRequired = &updateRequired;
    s.requiredPermissionFlags = {&screenFlag};
    return s;
  }

  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  // Puts the session in `phase` now, as the session centre would.
  void setPhase(std::optional<Phase> phase) {
    Snapshot s = live.value();
    s.phase = phase;
    const auto now = clock.wallNow();
    if (phase == Phase::countdown) s.countdownStartedAt = now;
    if (phase == Phase::recording && !s.clock.takeStart) s.clock.takeStart = now;
    if (phase == Phase::recording && s.clock.pausedSince) {
      s.clock.pausedTotal += std::chrono::duration<double>(now - *s.clock.pausedSince).count();
      s.clock.pausedSince.reset();
    }
    if (phase == Phase::paused) s.clock.pausedSince = now;
    live.set(s);
    loop.runPending();
  }
  std::vector<std::string> announced() const {
    std::vector<std::string> texts;
    for (const auto& e : announcer.entries()) {
      EXPECT_EQ(e.priority, Priority::medium);
      texts.push_back(e.text);
    }
    return texts;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  NotificationCenter notifications;
  Published<Snapshot> live;
  Published<bool> updateRequired{false};
  Published<bool> screenFlag{false};
  design::RecordingAnnouncer announcer;

  bool signedIn = false;
  std::optional<std::string> user;
  std::optional<std::string> accountEmail;
  bool agreed = false;
  std::vector<AppStateModel::RecentItem> recentItems;
  bool permissionsGranted = false;
  std::optional<std::string> runningJob;
  StoreState storeState = StoreState::none;
  std::vector<PendingUploadEntry> entries;
  std::vector<bool> shortcutCalls;

  AppStateModel model{services(), announcer};
};

TEST_F(AppStateModelTest, CountdownShowsTheCeilingOfWhatIsLeft) {
  model.start();
  Snapshot s;
  s.phase = Phase::countdown;
  s.countdownSeconds = 3;
  s.countdownStartedAt = clock.wallNow();
  live.set(s);
  loop.runPending();

  struct Case {
    Clock::Duration at;
    std::optional<std::int64_t> remaining;
  };
  const Case cases[] = {{200ms, 3}, {1000ms, 2}, {2100ms, 1}, {2900ms, 1}, {3000ms, {}}, {5s, {}}};
  Clock::Duration passed{};
  for (const auto& c : cases) {
    advance(c.at - passed);
    passed = c.at;
    model.applyLiveState();
    SCOPED_TRACE(std::chrono::duration<double>(c.at).count());
    EXPECT_EQ(model.activity.value(), Activity::countdown(c.remaining));
  }

  // The half-second clock alone moves it too.
  s.countdownStartedAt = clock.wallNow();
  live.set(s);
  loop.runPending();
  EXPECT_TRUE(model.isClockRunning());
  advance(500ms);
  EXPECT_EQ(model.activity.value(), Activity::countdown(3));
  advance(1000ms);
  EXPECT_EQ(model.activity.value(), Activity::countdown(2));

  struct Other {
    const char* name;
    std::optional<Phase> phase;
    std::int64_t length;
    bool started;
  };
  const Other others[] = {{"length 0", Phase::countdown, 0, true},
                          {"no start time", Phase::countdown, 0, false},
                          {"preparing", Phase::preparing, 3, false}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.name);
    Snapshot t;
    t.phase = o.phase;
    t.countdownSeconds = o.length;
    if (o.started) t.countdownStartedAt = clock.wallNow();
    live.set(t);
    loop.runPending();
    EXPECT_EQ(model.activity.value(), Activity::countdown(std::nullopt));
  }
  // A session that ends before recording goes straight back to idle.
  setPhase(std::nullopt);
  EXPECT_EQ(model.activity.value(), Activity::of(Kind::idle));
  EXPECT_FALSE(model.isClockRunning());
}

TEST_F(AppStateModelTest, PauseResumeAndStopAreAnnouncedAndTheClockStopsWhilePaused) {
  model.start();
  setPhase(Phase::recording);
  EXPECT_EQ(model.activity.value(), Activity::of(Kind::recording));
  advance(3200ms);
  EXPECT_EQ(model.elapsedSeconds.value(), 3);

  setPhase(Phase::paused);
  EXPECT_EQ(model.activity.value(), Activity::of(Kind::paused));
  EXPECT_FALSE(model.isClockRunning());
  int changes = 0;
  auto sub = model.elapsedSeconds.subscribeToChanges([&](std::int64_t) { ++changes; });
  advance(10s);
  EXPECT_EQ(model.elapsedSeconds.value(), 3);
  EXPECT_EQ(changes, 0);

  setPhase(Phase::recording);
  EXPECT_TRUE(model.isClockRunning());
  advance(2s);
  EXPECT_EQ(model.elapsedSeconds.value(), 5);  // the ten paused seconds are not counted

  setPhase(Phase::paused);
  setPhase(Phase::finishing);
  EXPECT_EQ(model.activity.value(), Activity::of(Kind::saving));

  // The session hands over to the upload: idle, or uploading once the store says so.
  storeState = StoreState::uploading;
  setPhase(Phase::uploading);
  EXPECT_EQ(model.activity.value(), Activity::uploading(std::nullopt));
  EXPECT_EQ(model.elapsedSeconds.value(), 0);
  model.setUploadProgress(0.4);
  model.applyLiveState();
  EXPECT_EQ(model.activity.value(), Activity::uploading(0.4));
  storeState = StoreState::none;
  model.applyLiveState();
  EXPECT_EQ(model.activity.value(), Activity::of(Kind::idle));
  EXPECT_EQ(model.uploadProgress(), std::nullopt);

  EXPECT_EQ(announced(),
            (std::vector<std::string>{"Paused", "Resumed", "Paused", "Recording stopped"}));
}

TEST_F(AppStateModelTest, RecordingHotKeysAreOnOnlyWhileRecordingOrPaused) {
  // The program's hot-key manager over a desktop that grants every key.
  auto shortcutDefaults = UserDefaults::inMemory();
  FakeHotKeyCenter center;
  ShortcutManager shortcuts(*shortcutDefaults, center, {});
  auto s = services();
  s.setRecordingShortcutsActive = [&](bool active) {
    shortcutCalls.push_back(active);
    shortcuts.setRecordingShortcutsActive(active);
  };
  AppStateModel wired(std::move(s), announcer);
  wired.start();

  const std::pair<std::optional<Phase>, bool> steps[] = {
      {Phase::preparing, false}, {Phase::countdown, false}, {Phase::recording, true},
      {Phase::paused, true},     {Phase::recording, true},  {Phase::finishing, false},
      {std::nullopt, false},
  };
  for (const auto& [phase, active] : steps) {
    SCOPED_TRACE(phase ? rawValue(*phase) : "no session");
    setPhase(phase);
    EXPECT_EQ(shortcutCalls.back(), active);
    for (const auto& binding : shortcuts.bindings()) {
      const bool alwaysOn = binding.action == ShortcutAction::openLauncher ||
                            binding.action == ShortcutAction::toggleSpeakerNotes;
      EXPECT_EQ(shortcuts.isRegistered(binding.action), binding.isSet() && (alwaysOn || active))
          << static_cast<int>(binding.action);
    }
  }
}

TEST_F(AppStateModelTest, KeptFolderOfTheRunningUploadIsListedOnlyWhenItFailed) {
  entries = {entry("a"), entry("b", /*failed=*/true), entry("c")};
  runningJob = "c";
  storeState = StoreState::uploading;
  model.start();
  std::vector<std::string> ids;
  for (const auto& p : model.pendingRecordings.value()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(model.pendingRecordings.value()[1].directory, "/kept/b");
  EXPECT_TRUE(model.uploadNeedsAttention.value());  // "b" carries an error

  storeState = StoreState::failed;
  entries = {entry("a"), entry("c")};
  notifications.post(AppStateModel::kUploadsChanged);
  ids.clear();
  for (const auto& p : model.pendingRecordings.value()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(model.uploadNeedsAttention.value());

  storeState = StoreState::none;
  runningJob.reset();
  entries = {entry("a")};
  notifications.post(AppStateModel::kUploadsChanged);
  EXPECT_EQ(model.pendingRecordings.value().size(), 1u);
  EXPECT_FALSE(model.uploadNeedsAttention.value());

  // Published only when the list differs.
  int changes = 0;
  auto sub = model.pendingRecordings.subscribeToChanges([&](const auto&) { ++changes; });
  model.refreshPending();
  EXPECT_EQ(changes, 0);
}

TEST_F(AppStateModelTest, SignInStateFollowsTheNotifications) {
  signedIn = true;
  user = "u-1";
  accountEmail = "ada@example.com";
  agreed = true;
  recentItems = {{"r1", "Demo", 42, "https://app.quendix.com/r1", {}}};
  model.start();
  EXPECT_TRUE(model.isSignedIn.value());
  EXPECT_EQ(model.email.value(), "ada@example.com");
  EXPECT_TRUE(model.hasAgreedToRecording.value());
  EXPECT_EQ(model.recent.value().size(), 1u);

  model.sessionEnded.set(true);
  signedIn = false;
  notifications.post(AppStateModel::kAuthStateChanged);
  EXPECT_FALSE(model.isSignedIn.value());
  EXPECT_EQ(model.userId.value(), std::nullopt);
  EXPECT_EQ(model.email.value(), std::nullopt);
  EXPECT_TRUE(model.recent.value().empty());
  EXPECT_FALSE(model.hasAgreedToRecording.value());
  EXPECT_TRUE(model.sessionEnded.value());  // stays until the next sign-in
  EXPECT_TRUE(model.needsAttention());

  // The recent list follows its own notice whatever the sign-in state.
  notifications.post(AppStateModel::kRecentRecordingsChanged);
  EXPECT_EQ(model.recent.value().size(), 1u);

  signedIn = true;
  notifications.post(AppStateModel::kWorkspaceTargetChanged);
  EXPECT_TRUE(model.isSignedIn.value());
  EXPECT_FALSE(model.sessionEnded.value());
}

TEST_F(AppStateModelTest, PermissionsAndTheUpdateGateArePublishedOnTheMainQueue) {
  model.start();
  loop.runPending();
  EXPECT_FALSE(model.requiredPermissionsGranted.value());

  permissionsGranted = true;
  screenFlag.set(true);
  EXPECT_FALSE(model.requiredPermissionsGranted.value());  // queued, not yet
  loop.runPending();
  EXPECT_TRUE(model.requiredPermissionsGranted.value());

  // A change delivered from another thread lands on the main queue.
  std::thread other([&] { updateRequired.set(true); });
  other.join();
  EXPECT_FALSE(model.isUpdateRequired.value());
  loop.runPending();
  EXPECT_TRUE(model.isUpdateRequired.value());
}

TEST_F(AppStateModelTest, TheUploadCardsReachTheRecentListAndTheStatusItemsPercentage) {
  auto storeDefaults = UserDefaults::inMemory();
  RecentRecordingsStore store(*storeDefaults, notifications);
  recentItems.clear();
  AppStateModel followed(
      [&] {
        auto s = services();
        s.recentItems = [&store] { return store.items(); };
        return s;
      }(),
      announcer);
  auto shell = uploadCardShellState(followed, store);
  signedIn = true;
  user = "user-1";
  followed.start();
  loop.runPending();

  storeState = StoreState::uploading;
  shell.setAppUploadProgress(0.25);
  EXPECT_EQ(followed.activity.value(), Activity::uploading(0.25));

  storeState = StoreState::none;
  shell.setAppUploadProgress(std::nullopt);
  shell.addRecentRecording("rec-1", "Recording from 16 Dec, 10:07", 65, "https://x.test/r/rec-1");
  loop.runPending();
  EXPECT_EQ(followed.activity.value(), Activity::of(Kind::idle));
  ASSERT_EQ(followed.recent.value().size(), 1u);
  EXPECT_EQ(followed.recent.value()[0].id, "rec-1");
  EXPECT_EQ(followed.recent.value()[0].durationSeconds, 65);
  EXPECT_EQ(followed.recent.value()[0].url, "https://x.test/r/rec-1");
}

}  // namespace
}  // namespace quendix
