#include <gtest/gtest.h>

#include <fstream>

#include "Services/Recording/RecordingManagerFixture.h"
#include "foundation/Subscription.h"
#include "platform/media/MediaError.h"
#include "support/WaitUntil.h"
#include "local_service/Fault.h"

namespace quendix::test {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;

class RecordingManagerLiveTest : public RecordingManagerFixture {
 protected:
  // A live recording in `phase` (nothing: none), with a restart running
  // when asked. Recording phases come from a real start.
  void enter(std::optional<Phase> phase, bool restartRunning = false) {
    if (!phase) return;
    if (*phase == Phase::preparing || *phase == Phase::countdown) {
      auto session = sessions->begin(RecordingSession::Source::screen);
      if (*phase == Phase::countdown) session->transition(std::nullopt, Phase::countdown);
      return;
    }
    ASSERT_TRUE(start());
    auto session = liveSession();
    ASSERT_TRUE(session);
    if (*phase == Phase::paused) session->transition(std::nullopt, Phase::paused);
    if (*phase == Phase::finishing) session->transition(std::nullopt, Phase::finishing);
    if (restartRunning) {
      ASSERT_TRUE(session->beginOperation(RecordingSession::Operation::restart,
                                          {Phase::recording, Phase::paused}));
    }
  }
  // Ends whatever is live, for the next case.
  void leave() {
    if (auto session = liveSession()) {
      session->endOperation(RecordingSession::Operation::restart);
      session->transition(std::nullopt, Phase::done);
    }
    state.resetState();
    tracks.recorder = false;
    calls.clear();
    log.clear();
  }

  std::vector<RecordingEvent> events() {
    std::lock_guard lock(eventsMutex);
    return received;
  }

  // A finished video for the hand-over.
  std::filesystem::path videoFile() {
    const auto file = dir.path() / "video.mp4";
    std::ofstream(file) << "video";
    return file;
  }

  std::mutex eventsMutex;
  std::vector<RecordingEvent> received;
  Subscription subscription = sessions->events.connect([this](const RecordingEvent& e) {
    std::lock_guard lock(eventsMutex);
    received.push_back(e);
  });
};

TEST_F(RecordingManagerLiveTest, PauseResumeRestartAndDeleteInEveryPhase) {
  using Op = void (RecordingManager::*)();
  const Op pause = &RecordingManager::pauseRecording;
  const Op resume = &RecordingManager::resumeRecording;
  const Op restart = &RecordingManager::restartRecording;
  const Op del = &RecordingManager::cancelRecording;
  struct Case {
    const char* name;
    Op op;
    std::optional<Phase> before;
    bool restartRunning;
    std::optional<Phase> after;  // nothing: no live session afterwards
    const char* line;            // a log line it writes, or ""
    const char* call;            // a track call it makes, or ""
  };
  const std::optional<Phase> none;
  const Case cases[] = {
      {"pause, idle", pause, none, false, none, "", ""},
      {"pause, preparing", pause, Phase::preparing, false, Phase::preparing, "", ""},
      {"pause, countdown", pause, Phase::countdown, false, Phase::countdown, "", ""},
      {"pause, recording", pause, Phase::recording, false, Phase::paused,
       "Recording successfully paused", "pauseScreen"},
      {"pause, paused", pause, Phase::paused, false, Phase::paused, "", ""},
      {"pause, finishing", pause, Phase::finishing, false, Phase::finishing, "", ""},

      {"resume, idle", resume, none, false, none, "", ""},
      {"resume, countdown", resume, Phase::countdown, false, Phase::countdown, "", ""},
      {"resume, recording", resume, Phase::recording, false, Phase::recording, "", ""},
      {"resume, paused", resume, Phase::paused, false, Phase::recording,
       "Recording successfully resumed", "resumeScreen"},
      {"resume, paused, restart running", resume, Phase::paused, true, Phase::paused, "", ""},
      {"resume, finishing", resume, Phase::finishing, false, Phase::finishing, "", ""},

      {"restart, idle", restart, none, false, none,
       "[RECORDING_MANAGER] Restart ignored — the recording is idle or busy", ""},
      {"restart, preparing", restart, Phase::preparing, false, Phase::preparing,
       "[RECORDING_MANAGER] Restart ignored — the recording is preparing or busy", ""},
      {"restart, countdown", restart, Phase::countdown, false, Phase::countdown,
       "[RECORDING_MANAGER] Restart ignored — the recording is countdown or busy", ""},
      {"restart, recording", restart, Phase::recording, false, Phase::recording,
       "Recording successfully restarted", "restartScreen"},
      {"restart, paused", restart, Phase::paused, false, Phase::recording,
       "Recording successfully restarted", "restartScreen"},
      {"restart, restart running", restart, Phase::recording, true, Phase::recording,
       "[RECORDING_MANAGER] Restart ignored — the recording is recording or busy", ""},
      {"restart, finishing", restart, Phase::finishing, false, Phase::finishing,
       "[RECORDING_MANAGER] Restart ignored — the recording is completing or busy", ""},

      {"delete, idle", del, none, false, none,
       "[RECORDING_MANAGER] Delete ignored — the recording is idle or busy", ""},
      {"delete, preparing", del, Phase::preparing, false, none,
       "Recording cancelled and resources cleaned up successfully", "cancelEvents"},
      {"delete, countdown", del, Phase::countdown, false, none,
       "Recording cancelled and resources cleaned up successfully", "cancelEvents"},
      {"delete, recording", del, Phase::recording, false, none,
       "Recording cancelled and resources cleaned up successfully", "cancelEvents"},
      {"delete, paused", del, Phase::paused, false, none,
       "Recording cancelled and resources cleaned up successfully", "cancelEvents"},
      {"delete, restart running", del, Phase::paused, true, Phase::paused,
       "[RECORDING_MANAGER] Delete ignored — the recording is recording or busy", ""},
      {"delete, finishing", del, Phase::finishing, false, Phase::finishing,
       "[RECORDING_MANAGER] Delete ignored — the recording is completing or busy", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enter(c.before, c.restartRunning);
    const auto session = liveSession();
    const auto id = storedRecordingId();
    calls.clear();
    log.clear();
    ASSERT_TRUE(drive([&] { (manager.get()->*c.op)(); }));

    EXPECT_EQ(sessions->currentPhase(), c.after);
    if (*c.line) {
      EXPECT_TRUE(log.contains(c.line)) << log.text();
    } else {
      EXPECT_TRUE(log.lines("[RECORDING_MANAGER]").empty()) << log.text();
    }
    if (*c.call) {
      EXPECT_TRUE(calls.has(c.call));
    } else {
      for (const char* track : {"pauseScreen", "resumeScreen", "restartScreen", "cancelEvents"}) {
        EXPECT_FALSE(calls.has(track)) << track;
      }
    }
    if (c.op == del && !c.after && id) {
      EXPECT_TRUE(recordings->recording(*id)->cancelled);
      EXPECT_FALSE(storedRecordingId());
      EXPECT_EQ(session->phase(), Phase::done);
    }
    if (c.op == restart && *c.call) {
      EXPECT_EQ(recordings->recording(*id)->restarts, 1);
      EXPECT_TRUE(calls.has("abortMultipart main-video"));
      EXPECT_TRUE(calls.has("resetTimeLimitForNewTake"));
      EXPECT_EQ(session->operation(), std::nullopt);
      EXPECT_TRUE(calls.has("bar paused=false"));
    }
    if (c.op == pause && *c.call) {
      EXPECT_TRUE(calls.has("bar paused=true"));
    }
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, TooShortIsDiscardedAndLongEnoughIsHandedOver) {
  struct Case {
    double seconds;
    bool kept;
  };
  for (const Case c : {Case{2.49, false}, Case{2.5, true}}) {
    SCOPED_TRACE(c.seconds);
    tracks.files.video = videoFile();
    enter(Phase::recording);
    const auto id = *storedRecordingId();
    const auto session = liveSession();
    tracks.duration = c.seconds;
    ASSERT_TRUE(drive(&RecordingManager::completeRecording));
    settle();
    EXPECT_EQ(sessions->current(), nullptr);
    if (c.kept) {
      EXPECT_EQ(session->phase(), Phase::kept);
      EXPECT_TRUE(calls.has("enqueueUpload"));
      ASSERT_EQ(neighbours.uploads.size(), 1u);
      EXPECT_EQ(neighbours.uploads[0]->recordingId(), id);
      EXPECT_FALSE(recordings->recording(id)->cancelled);
      EXPECT_TRUE(log.contains(
          "[RECORDING_MANAGER] Local recording completion and handover to upload window "
          "successful"));
    } else {
      EXPECT_EQ(session->phase(), Phase::done);
      EXPECT_TRUE(log.contains("[RECORDING_MANAGER] Stopped after 2.49 s — too short, discarding"));
      EXPECT_TRUE(log.contains("recording.discarded_too_short=2.490"));
      EXPECT_TRUE(calls.has("showTooShortNotice"));
      EXPECT_FALSE(calls.has("enqueueUpload"));
      EXPECT_FALSE(calls.has("bar completeLoading=true"));
      EXPECT_TRUE(recordings->recording(id)->cancelled);
    }
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, TheStopSalvagesTheTracksInOrderAndKeepsACopyBeforeTheUpload) {
  tracks.files.video = videoFile();
  enter(Phase::paused);
  tracks.duration = 10;
  calls.clear();
  ASSERT_TRUE(drive(&RecordingManager::completeRecording));
  settle();
  const std::vector<std::string> order = {
      "removeScrims",       "clearTargetSelection",     "captureEvents",
      "finishAIInference",  "stopEvents",               "completeScreen",
      "tearDownRecordingBar", "clearLiveRecordingUIFlag", "disableProtections",
      "preserveLocalCopy",  "enqueueUpload"};
  int last = -1;
  for (const auto& step : order) {
    const int at = calls.at(step);
    EXPECT_GT(at, last) << step;
    last = std::max(last, at);
  }
  EXPECT_FALSE(calls.has("askToUpload")) << "nothing went wrong, nothing to ask";
  EXPECT_FALSE(defaults->boolForKey(std::string(RecordingState::kIsRecordingKey)));
  EXPECT_FALSE(storedRecordingId()) << "the state is reset for the next recording";

  // A second stop while nothing is live changes nothing.
  log.clear();
  ASSERT_TRUE(drive([this] { manager->finishRecording(nullptr); }));
  EXPECT_TRUE(log.contains(
      "[RECORDING_MANAGER] finishRecording ignored (interruption: none) — lifecycle is idle"));
}

TEST_F(RecordingManagerLiveTest, AnInterruptionIsReportedOnceWithItsReason) {
  struct Case {
    const char* name;
    bool upload;
  };
  for (const Case c : {Case{"upload", true}, Case{"discard", false}}) {
    SCOPED_TRACE(c.name);
    tracks.files.video = videoFile();
    tracks.files.notices = {"First problem.", "Second problem."};
    neighbours.uploadAnswer = c.upload;
    neighbours.askedReasons.clear();
    neighbours.uploads.clear();
    enter(Phase::recording);
    const auto id = *storedRecordingId();
    const auto session = liveSession();
    const auto broken =
        std::make_exception_ptr(RecordingManagerError::hardwareEncoderError("disk full"));
    // The writer's failure and the user's stop race: one finish only.
    ASSERT_TRUE(drive([&] {
      auto other = Task<>::detached([&](std::stop_token) { manager->finishRecording(broken); });
      manager->finishRecording(broken);
      other.value();
    }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return recordings->recording(id)->failureReports.size() == 1; }));

    const std::string reason =
        "Quendix couldn\u2019t keep saving the video (for example, the disk is full). First "
        "problem. Second problem.";
    ASSERT_EQ(neighbours.askedReasons.size(), 1u);
    EXPECT_EQ(neighbours.askedReasons[0], reason);
    EXPECT_EQ(neighbours.preservedReason, reason);
    const auto report = recordings->recording(id)->failureReports[0];
    EXPECT_EQ(report.dump().find("\"recording\"") != std::string::npos, true) << report.dump();
    EXPECT_EQ(log.count("[RECORDING_MANAGER] finishRecording ignored"), 1u);
    if (c.upload) {
      EXPECT_EQ(session->phase(), Phase::kept);
      EXPECT_TRUE(calls.has("setAwaitingDecisionReason"));
      EXPECT_EQ(neighbours.uploads.size(), 1u);
    } else {
      EXPECT_EQ(session->phase(), Phase::done);
      EXPECT_TRUE(calls.has("removeLocalCopy"));
      EXPECT_TRUE(calls.has("cleanupTempFiles " + id));
      EXPECT_TRUE(recordings->recording(id)->cancelled);
      EXPECT_TRUE(neighbours.uploads.empty());
      EXPECT_FALSE(log.contains("handover to upload window successful"));
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recordings->recording(id)->failureReports.size(), 1u);
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, NothingToKeepIsReportedShownAndCleared) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* line;
  };
  const Case cases[] = {
      {"no recorder", [this] { tracks.recorder = false; },
       "[RECORDING_MANAGER] Screen recorder not initialized"},
      {"the completion fails", [this] { tracks.fail.insert("completeScreen"); },
       "[ERROR_DIAGNOSTICS] === System State at Error ==="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shownErrors.clear();
    enter(Phase::recording);
    const auto id = *storedRecordingId();
    tracks.duration = 10;
    c.arrange();
    ASSERT_TRUE(drive(&RecordingManager::completeRecording));
    settle();
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_TRUE(log.contains("[FINAL_ERROR] === Final Error State Summary ==="));
    EXPECT_TRUE(calls.has("removeRecordingDirectory " + id));
    EXPECT_TRUE(calls.has("tearDownRecordingBar"));
    EXPECT_FALSE(calls.has("enqueueUpload"));
    EXPECT_EQ(errorsShown().size(), 1u);
    EXPECT_EQ(sessions->current(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return recordings->recording(id)->failureReports.size() == 1; }));
    tracks.fail.clear();
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, ASystemStopPausesWithANoticeAndResumeReportsItsOutcome) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> display;
    bool online;
    bool resumeFails;
    const char* notice;
  };
  const Case cases[] = {
      {"display online", 7, true, false, "Recording paused. The screen capture stopped."},
      {"no display known", std::nullopt, false, false,
       "Recording paused. The screen capture stopped."},
      {"display gone, resume fails", 7, false, true,
       "Recording paused. The display was disconnected."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enter(Phase::recording);
    {
      std::lock_guard lock(eventsMutex);
      received.clear();
    }
    tracks.displayOnline = c.online;
    tracks.fail.clear();
    if (c.resumeFails) tracks.fail.insert("resumeScreenAfterSystemStop");
    const auto stopped = std::make_exception_ptr(MediaError(MediaError::kCaptureDomain, 1, "stream stopped"));
    ASSERT_TRUE(drive([&] { manager->handleCaptureStopped(stopped, c.display); }));
    EXPECT_EQ(sessions->currentPhase(), Phase::paused);
    EXPECT_EQ(liveSession()->interruption(), c.notice);
    EXPECT_TRUE(calls.has("pauseScreen"));
    ASSERT_TRUE(loop.runUntil([&] { return events().size() == 1; }));
    EXPECT_EQ(events()[0], RecordingEvent::captureInterrupted(c.notice));

    ASSERT_TRUE(drive(&RecordingManager::resumeRecording));
    ASSERT_TRUE(loop.runUntil([&] { return events().size() == 2; }));
    if (c.resumeFails) {
      EXPECT_EQ(sessions->currentPhase(), Phase::paused);
      EXPECT_EQ(events()[1].kind, RecordingEvent::Kind::captureResumeFailed);
      EXPECT_EQ(log.count("[RECORDING_MANAGER] Couldn't resume capture: "), 1u);
    } else {
      EXPECT_EQ(sessions->currentPhase(), Phase::recording);
      EXPECT_EQ(liveSession()->interruption(), std::nullopt);
      EXPECT_EQ(events()[1], RecordingEvent::captureResumed());
    }
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, AFailedResumeFinishesWithWhatWasCaptured) {
  tracks.files.video = videoFile();
  enter(Phase::paused);
  const auto session = liveSession();
  tracks.duration = 10;
  tracks.fail.insert("resumeScreen");
  ASSERT_TRUE(drive(&RecordingManager::resumeRecording));
  settle();
  EXPECT_EQ(session->phase(), Phase::kept);
  EXPECT_EQ(neighbours.askedReasons.size(), 1u);
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST_F(RecordingManagerLiveTest, AnIPhoneRecordingPausesResumesAndIsNeverRestarted) {
  enter(Phase::recording);
  tracks.recorder = false;
  tracks.device = true;
  calls.clear();
  log.clear();

  ASSERT_TRUE(drive(&RecordingManager::restartRecording));
  EXPECT_TRUE(log.contains(
      "[RECORDING_MANAGER] Restart isn't supported for iPhone/iPad recordings — ignored"));
  EXPECT_FALSE(calls.has("bar restartLoading=true"));

  ASSERT_TRUE(drive(&RecordingManager::pauseRecording));
  EXPECT_EQ(sessions->currentPhase(), Phase::paused);
  ASSERT_TRUE(drive(&RecordingManager::resumeRecording));
  EXPECT_EQ(sessions->currentPhase(), Phase::recording);
  for (const char* call : {"pauseDevice", "pauseMicrophone", "resumeDevice", "resumeMicrophone"}) {
    EXPECT_TRUE(calls.has(call)) << call;
  }
  for (const char* call : {"pauseEvents", "pauseAIInference", "resumeEvents", "resumeAIInference",
                           "pauseScreen", "resumeScreen"}) {
    EXPECT_FALSE(calls.has(call)) << call;
  }
  EXPECT_FALSE(log.contains("Recording successfully paused"));
  EXPECT_FALSE(log.contains("Recording successfully resumed"));

  // Too short: discarded like a screen recording, its capture cancelled.
  tracks.duration = 1.0;
  ASSERT_TRUE(drive(&RecordingManager::completeRecording));
  EXPECT_TRUE(calls.has("cancelDevice"));
  EXPECT_TRUE(calls.has("showTooShortNotice"));
  EXPECT_EQ(sessions->current(), nullptr);
}

TEST_F(RecordingManagerLiveTest, AFailedRestartFinishesWhatWasCaptured) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool screenRestarted;
  };
  const Case cases[] = {
      {"the service refuses",
       [this] {
         service.state().faults.add(
             local_service::Fault::status("POST", ".*/recording/v2/[^/]+/restart", 422));
       },
       false},
      {"the microphone does not come back",
       [this] {
         tracks.onCall["restartScreen"] = [this] {
           state.microphoneCaptureDidFail = true;
           state.microphoneWasEnabledForSession = true;
         };
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tracks.files.video = videoFile();
    neighbours.askedReasons.clear();
    enter(Phase::recording);
    const auto session = liveSession();
    tracks.duration = 10;
    tracks.onCall.clear();
    c.arrange();
    ASSERT_TRUE(drive(&RecordingManager::restartRecording));
    settle();
    EXPECT_EQ(calls.has("restartScreen"), c.screenRestarted);
    EXPECT_EQ(session->operation(), std::nullopt);
    EXPECT_TRUE(calls.has("bar restartLoading=false"));
    EXPECT_EQ(session->phase(), Phase::kept) << "finished with what was captured";
    EXPECT_EQ(neighbours.askedReasons.size(), 1u);
    leave();
  }
}

TEST_F(RecordingManagerLiveTest, ALostMicrophoneIsDroppedBeforeTheRestart) {
  enter(Phase::recording);
  const auto session = liveSession();
  class Lost final : public AudioRecorder {
   public:
    bool isRecordingEnabled() const override { return true; }
  };
  state.audioRecorder = std::make_shared<Lost>();
  state.microphoneLostDuringRecording = true;
  state.microphoneCaptureDidFail = true;
  ASSERT_TRUE(drive(&RecordingManager::restartRecording));
  EXPECT_TRUE(calls.has("cancelMicrophoneRecorder"));
  EXPECT_EQ(state.audioRecorder, nullptr);
  EXPECT_TRUE(log.contains("Recording successfully restarted"));
  EXPECT_EQ(session->phase(), Phase::recording);
}

TEST_F(RecordingManagerLiveTest, ALiveErrorOutsideTheLivePhasesIsOnlyLogged) {
  enter(Phase::countdown);
  manager->handleLiveRecordingError(
      std::make_exception_ptr(RecordingManagerError::microphoneCaptureFailed("gone")));
  EXPECT_EQ(log.count({"[RECORDING_MANAGER] Ignoring ", " while the recording is countdown"}), 1u);
  EXPECT_EQ(sessions->currentPhase(), Phase::countdown);
  EXPECT_TRUE(errorsShown().empty());
}

}  // namespace
}  // namespace quendix::test
