#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Services/Recording/RecordingManagerFixture.h"
#include "local_service/Fault.h"
#include "support/WaitUntil.h"

namespace quendix::test {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;

class RecordingManagerStartTest : public RecordingManagerFixture {
 protected:
  // The one recording the service opened, with its id.
  std::pair<std::string, local_service::RecordingEndpoints::Recording> opened() {
    const auto ids = recordings->recordingIds();
    EXPECT_EQ(ids.size(), 1u);
    if (ids.empty()) return {};
    return {ids.back(), *recordings->recording(ids.back())};
  }
  // Ends a live recording so that the next case can start.
  void endLive() {
    if (sessions->current()) {
      ASSERT_TRUE(drive(&RecordingManager::cancelRecording));
    }
    ASSERT_EQ(sessions->current(), nullptr);
  }
  // Presses a countdown button as the card would, on the main thread.
  void press(const CountdownCard::Action& button) {
    ASSERT_TRUE(button);
    button();
  }
  void expectNoCapture() {
    EXPECT_FALSE(calls.has("installLiveRecordingUI"));
    EXPECT_FALSE(calls.has("initializeScreenCapture"));
    EXPECT_FALSE(calls.has("startTimeLimit"));
    // The marker an answered start leaves goes with its cancelled
    // recording.
    for (const auto& marker : neighbours.markers)
      EXPECT_TRUE(calls.has("removeRecordingDirectory " + marker.recordingId))
          << "the marker of " << marker.recordingId << " stays";
    neighbours.markers.clear();
  }
};

TEST_F(RecordingManagerStartTest, TheStartGoesLiveInOrderAndMarksTheRecording) {
  tracks.firstFrame = 1'700'000'123.5;
  defaults->set(std::string(RecordingState::kIsRecordingKey), true);
  ASSERT_TRUE(start());

  const auto session = liveSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->phase(), Phase::recording);
  const auto [id, recording] = opened();
  EXPECT_EQ(recording.teamId, "team-1");
  EXPECT_FALSE(recording.cancelled);
  EXPECT_EQ(session->recordingId(), id);
  EXPECT_EQ(storedRecordingId(), id);
  EXPECT_EQ(state.currentTeamId, "team-1");
  EXPECT_TRUE(defaults->boolForKey(std::string(RecordingState::kIsRecordingKey)));
  EXPECT_TRUE(log.contains("[RECORDING_MANAGER] Clearing stale isRecording flag before start"));
  EXPECT_EQ(session->clock().takeStart,
            RecordingSession::Date(std::chrono::milliseconds(1'700'000'123'500)));
  // Marked once the service answered, and again live.
  ASSERT_EQ(neighbours.markers.size(), 2u);
  for (const auto& marker : neighbours.markers) {
    EXPECT_EQ(marker.recordingId, id);
    EXPECT_EQ(marker.teamId, "team-1");
    EXPECT_EQ(marker.userId, "user-1");
  }
  EXPECT_LT(calls.at("writeSessionMarker"), calls.at("installLiveRecordingUI"));
  EXPECT_TRUE(state.recordingStartedAt.has_value());

  // The order of the steps; the camera is off, so only the bar and the
  // countdown card are left out of the capture.
  const std::vector<std::string> order = {
      "clearLiveRecordingUIFlag", "prepareEvents",        "countdown display 7",
      "clearTargetSelection",     "hideAllRecordingOverlays",
      "prepareMicrophone",        "resolveExcludedWindows 202 303", "prepareSystemAudio",
      "armMicrophone",            "installLiveRecordingUI", "initializeScreenCapture",
      "writeSessionMarker",       "startTimeLimit"};
  int last = -1;
  for (const auto& step : order) {
    const int at = calls.lastAt(step);
    EXPECT_GT(at, last) << step;
    last = std::max(last, at);
  }
  // Queued to the card, not awaited.
  EXPECT_TRUE(calls.has("countdown starting"));
  EXPECT_TRUE(errorsShown().empty());
}

TEST_F(RecordingManagerStartTest, TheDiskBoundaryIsOneBillionBytes) {
  struct Case {
    std::optional<std::int64_t> free;
    bool starts;
  };
  const Case cases[] = {{1'000'000'000, true}, {999'999'999, false}, {std::nullopt, true}};
  std::size_t openedBefore = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(*c.free) : "unknown");
    neighbours.freeBytes = c.free;
    shownErrors.clear();
    ASSERT_TRUE(start());
    if (c.starts) {
      EXPECT_EQ(sessions->currentPhase(), Phase::recording);
      EXPECT_EQ(recordings->recordingIds().size(), openedBefore + 1);
      endLive();
    } else {
      EXPECT_EQ(sessions->current(), nullptr);
      ASSERT_EQ(errorsShown().size(), 1u);
      EXPECT_NE(errorsShown()[0].find(formatByteCountFileStyle(999'999'999)), std::string::npos)
          << errorsShown()[0];
      EXPECT_EQ(recordings->recordingIds().size(), openedBefore) << "no start request";
    }
    openedBefore = recordings->recordingIds().size();
  }
}

TEST_F(RecordingManagerStartTest, StartNowEndsTheCountdownAtOnce) {
  bool skipped = false;
  ASSERT_TRUE(drive([this] { manager->startRecording(parameters); },
                    [&] {
                      if (skipped || !inCountdown()) return;
                      skipped = true;
                      press(neighbours.skipButton);
                    }));
  EXPECT_TRUE(skipped);
  EXPECT_EQ(sessions->currentPhase(), Phase::recording);
  EXPECT_TRUE(log.contains("Countdown skipped, proceeding to start recording."));
  EXPECT_TRUE(calls.has("countdown starting"));
}

TEST_F(RecordingManagerStartTest, CancelOnTheCountdownUndoesAnAnsweredStart) {
  bool cancelled = false;
  ASSERT_TRUE(drive([this] { manager->startRecording(parameters); },
                    [&] {
                      if (cancelled || !inCountdown() || recordings->recordingIds().empty()) return;
                      cancelled = true;
                      press(neighbours.cancelButton);
                    }));
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(log.contains("Recording was cancelled during countdown."));
  const auto [id, recording] = opened();
  EXPECT_TRUE(recording.cancelled) << "the answered start is cancelled on the service";
  EXPECT_EQ(sessions->current(), nullptr);
  EXPECT_FALSE(storedRecordingId());
  EXPECT_FALSE(state.currentTeamId);
  EXPECT_TRUE(errorsShown().empty());
  EXPECT_FALSE(calls.has("prepareMicrophone"));
  expectNoCapture();
}

TEST_F(RecordingManagerStartTest, ASentStartRequestIsAnsweredAndUndoneNotAbandoned) {
  // The start stays in flight for a while; Cancel comes while it is.
  local_service::Fault slow;
  slow.method = "POST";
  slow.path = "/api/app/team/.*/recording/v2/start";
  slow.delay = 1500ms;
  service.state().faults.add(slow);
  bool cancelled = false;
  ASSERT_TRUE(drive([this] { manager->startRecording(parameters); },
                    [&] {
                      if (cancelled || !inCountdown() || users.calls() == 0) return;
                      std::this_thread::sleep_for(300ms);
                      cancelled = true;
                      press(neighbours.cancelButton);
                    }));
  ASSERT_TRUE(cancelled);
  const auto [id, recording] = opened();
  EXPECT_TRUE(recording.cancelled);
  EXPECT_EQ(sessions->current(), nullptr);
  EXPECT_FALSE(storedRecordingId());
}

TEST_F(RecordingManagerStartTest, ADeleteDuringTheCountdownStopsTheStartAndUndoesItsRecording) {
  struct Case {
    const char* name;
    bool answerAfterDelete;
  };
  for (const Case c : {Case{"answered before", false}, Case{"answered after", true}}) {
    SCOPED_TRACE(c.name);
    calls.clear();
    log.clear();
    const auto openedBefore = recordings->recordingIds().size();
    if (c.answerAfterDelete) users.hold();
    bool deleted = false;
    ASSERT_TRUE(drive([this] { manager->startRecording(parameters); },
                      [&] {
                        if (deleted || !inCountdown()) return;
                        if (!c.answerAfterDelete && recordings->recordingIds().size() == openedBefore)
                          return;
                        deleted = true;
                        auto del = Task<>::detached([this](std::stop_token) {
                          manager->cancelRecording();
                        });
                        ASSERT_TRUE(loop.runUntil([&] { return del.isFinished(); }));
                        users.release();
                        ASSERT_TRUE(clock.waitForPendingTimers(1, 500ms));
                        clock.advance(3s);
                      }));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(log.contains("[RECORDING_MANAGER] Recording ended while starting — not going live"));
    const auto ids = recordings->recordingIds();
    if (c.answerAfterDelete) {
      // Released after the delete, the team lookup may end before or after
      // the start sees the delete: then nothing is sent, or what was
      // answered is cancelled. No recording stays open either way.
      ASSERT_LE(ids.size(), openedBefore + 1);
      if (ids.size() > openedBefore) {
        EXPECT_TRUE(recordings->recording(ids.back())->cancelled);
      }
    } else {
      ASSERT_EQ(ids.size(), openedBefore + 1);
      EXPECT_TRUE(recordings->recording(ids.back())->cancelled);
    }
    EXPECT_EQ(sessions->current(), nullptr);
    EXPECT_FALSE(storedRecordingId());
    EXPECT_FALSE(calls.has("prepareMicrophone"));
    expectNoCapture();
    EXPECT_TRUE(errorsShown().empty());
  }
}

TEST_F(RecordingManagerStartTest, ARefusedGoLiveForceCleansWithoutMarkerOrTimeLimit) {
  // The recording is deleted while the screen starts.
  tracks.onCall["initializeScreenCapture"] = [this] { manager->cancelRecording(); };
  ASSERT_TRUE(start());
  EXPECT_TRUE(log.contains("[RECORDING_MANAGER] Recording ended while starting — not going live"));
  EXPECT_TRUE(calls.has("forceDisableProtections"));
  EXPECT_EQ(neighbours.markers.size(), 1u) << "marked live";
  EXPECT_FALSE(calls.has("startTimeLimit"));
  EXPECT_EQ(sessions->current(), nullptr);
  EXPECT_TRUE(opened().second.cancelled);
  EXPECT_TRUE(calls.has("removeRecordingDirectory " + opened().first));
  EXPECT_FALSE(defaults->boolForKey(std::string(RecordingState::kIsRecordingKey)));
}

TEST_F(RecordingManagerStartTest, TheMicrophoneCheckPointsAbortTheStart) {
  struct Case {
    const char* raisedIn;
    const char* line;
    const char* neverCalled;
  };
  const Case cases[] = {
      {"prepareMicrophone",
       "[RECORDING_MANAGER] Microphone prepare flagged failure — aborting start before screen init",
       "prepareSystemAudio"},
      {"prepareSystemAudio",
       "[RECORDING_MANAGER] Microphone failed during start cue — aborting before arm/screen init",
       "armMicrophone"},
      {"armMicrophone",
       "[RECORDING_MANAGER] Microphone arm flagged failure — aborting start before screen init",
       "initializeScreenCapture"},
      {"initializeScreenCapture",
       "[RECORDING_MANAGER] Microphone failed during screen init — aborting before "
       "isRecording=true",
       "startTimeLimit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raisedIn);
    calls.clear();
    shownErrors.clear();
    tracks.onCall.clear();
    tracks.onCall[c.raisedIn] = [this] { state.microphoneCaptureDidFail = true; };
    ASSERT_TRUE(start());
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_FALSE(calls.has(c.neverCalled));
    EXPECT_EQ(errorsShown().size(), 1u);
    EXPECT_EQ(sessions->current(), nullptr);
    EXPECT_FALSE(storedRecordingId());
    // The service had answered: its recording is cancelled, and what the
    // start had raised on screen comes down.
    const auto ids = recordings->recordingIds();
    EXPECT_TRUE(recordings->recording(ids.back())->cancelled);
    EXPECT_TRUE(calls.has("removeRecordingDirectory " + ids.back())) << "its marker stays";
    EXPECT_TRUE(calls.has("removeLiveRecordingControls"));
    EXPECT_TRUE(calls.has("hideCameraBubble"));
  }
}

TEST_F(RecordingManagerStartTest, AStartThatFailsBeforeTheServiceAnswersOpensNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"permissions", [this] { neighbours.permissions = false; }},
      {"update required", [this] { neighbours.allows = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    neighbours.permissions = true;
    neighbours.allows = true;
    c.arrange();
    ASSERT_TRUE(start());
    EXPECT_EQ(sessions->current(), nullptr);
    EXPECT_TRUE(recordings->recordingIds().empty());
  }
}

TEST_F(RecordingManagerStartTest, AWebLinksTeamIsUsedOnlyForItsOwnUser) {
  using HandOff = WorkspaceTargetStore::HandOff;
  const auto handOff = [](std::string team, std::optional<std::string> user) {
    HandOff h;
    h.teamId = std::move(team);
    h.userId = std::move(user);
    return h;
  };
  struct Case {
    const char* name;
    std::optional<HandOff> handOff;
    const char* team;
  };
  const Case cases[] = {
      {"no hand-off", std::nullopt, "team-1"},
      {"no user named", handOff("team-h", std::nullopt), "team-h"},
      {"the signed-in user", handOff("team-h", "user-1"), "team-h"},
      {"another user", handOff("team-h", "user-2"), "team-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    neighbours.handOffValue = c.handOff;
    ASSERT_TRUE(start());
    const auto ids = recordings->recordingIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(recordings->recording(ids.back())->teamId, c.team);
    EXPECT_EQ(state.currentTeamId, c.team);
    endLive();
  }
}

TEST_F(RecordingManagerStartTest, ASecondStartLeavesThePausedRecordingAlone) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive(&RecordingManager::pauseRecording));
  ASSERT_TRUE(start());
  EXPECT_TRUE(log.contains(
      "[RECORDING_MANAGER] startRecording ignored — a recording is already recording"));
  EXPECT_EQ(sessions->currentPhase(), Phase::paused);
  EXPECT_EQ(recordings->recordingIds().size(), 1u);
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST_F(RecordingManagerStartTest, AWindowThatCannotBeFocusedEndsTheStart) {
  struct Case {
    const char* name;
    int failingFocus;  // 1: before the countdown, 2: after it
    std::size_t opened;
    const char* detail;
  };
  const Case cases[] = {
      {"first focus", 1, 0, "window gone"},
      {"second focus", 2, 1, "Failed to focus window: window gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    log.clear();
    shownErrors.clear();
    const auto openedBefore = recordings->recordingIds().size();
    auto window = std::make_shared<CaptureWindow>();
    window->frame = Rect{10, 20, 640, 360};
    parameters.window = window;
    int focuses = 0;
    neighbours.focus = [&] {
      if (++focuses != c.failingFocus) return;
      // After the countdown the start request is on its way: fail once the
      // service has opened the recording, so that its undoing is seen.
      if (c.opened) {
        EXPECT_TRUE(waitUntil([&] { return recordings->recordingIds().size() > openedBefore; }));
      }
      throw std::runtime_error("window gone");
    };
    ASSERT_TRUE(start());
    EXPECT_TRUE(calls.has("countdown rect 640x360"));
    EXPECT_EQ(sessions->current(), nullptr);
    ASSERT_EQ(errorsShown().size(), 1u);
    EXPECT_TRUE(log.contains(c.detail)) << log.text();
    const auto ids = recordings->recordingIds();
    ASSERT_EQ(ids.size(), openedBefore + c.opened);
    if (c.opened) {
      EXPECT_TRUE(recordings->recording(ids.back())->cancelled);
    }
    EXPECT_FALSE(storedRecordingId());
    expectNoCapture();
  }
}

}  // namespace
}  // namespace quendix::test
