#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/APIError.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "support/LogCapture.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/jobs/UploadJob.h"

namespace quendix::test {

using namespace std::chrono_literals;
using Phase = UploadCardModel::Phase;
using PhaseKind = UploadCardModel::Phase::Kind;

// What the fake collaborators saw and what they will answer. Read and
// written under `mutex` (the attempt's task calls in from its own thread).
struct World {
  using Outcome = std::function<std::string(RecordingUploadContext&)>;

  mutable std::mutex mutex;
  NotificationCenter notifications;
  bool signedIn = true;
  std::optional<std::string> userId = "user-1";
  bool online = true;
  std::string webBase = "https://app.quendix.test";
  std::vector<PendingUploadEntry> entries;
  // Answers of the completion, one per call; when none is left it succeeds.
  std::deque<Outcome> outcomes;
  // What renewing a kept upload's targets fails with, if it fails.
  std::optional<APIError> keptTargetsError;
  std::string editorAnswer = "https://app.quendix.test/recordings/edit";

  std::vector<std::string> completed;  // recording ids, per call
  std::vector<std::string> refreshed;
  std::vector<std::string> contextsMade;
  std::vector<std::string> reports;
  std::vector<std::string> announcements;
  std::vector<std::string> opened;
  // Whether the desktop takes the pages and folders it is handed.
  bool desktopOpens = true;
  std::vector<std::string> copied;
  std::vector<std::string> removedCopies;
  std::vector<std::string> cancelled;
  std::vector<std::string> aborted;
  std::vector<std::string> lastErrors;
  std::vector<std::filesystem::path> shownFiles;
  std::vector<std::optional<double>> appProgress;
  struct Recent {
    std::string id, title;
    std::optional<int> durationSeconds;
    std::string url;
    bool operator==(const Recent&) const = default;
  };
  std::vector<Recent> recents;
  int activity = 0;
  PendingUploadStore::ActiveUploadState activeState = PendingUploadStore::ActiveUploadState::none;
  bool openWhenUploaded = false;
  double videoSeconds = 0;

  template <typename T>
  T read(T World::*field) const {
    std::lock_guard lock(mutex);
    return this->*field;
  }
};

inline World::Outcome fails(APIError error) {
  return [error](RecordingUploadContext&) -> std::string { throw error; };
}

// A completion that waits until the test lets it go.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  World::Outcome outcome() {
    return [f = opened](RecordingUploadContext&) {
      f.wait();
      return std::string("https://app.quendix.test/recordings/edit");
    };
  }
};

inline std::shared_ptr<UploadJobEnvironment> fakeEnvironment(const std::shared_ptr<World>& world) {
  auto w = world;
  auto locked = [w](auto body) {
    return [w, body](auto&&... args) {
      std::lock_guard lock(w->mutex);
      return body(*w, std::forward<decltype(args)>(args)...);
    };
  };
  return std::make_shared<UploadJobEnvironment>(UploadJobEnvironment{
      .isSignedIn = locked([](World& w) { return w.signedIn; }),
      .currentUserId = locked([](World& w) { return w.signedIn ? w.userId : std::nullopt; }),
      .isOnline = locked([](World& w) { return w.online; }),
      .webBase = locked([](World& w) { return w.webBase; }),
      .destinationText = [] { return std::optional<std::string>("Team \u203A Project"); },
      .notifications = &world->notifications,
      .allEntries = locked([](World& w) { return w.entries; }),
      .hasEntry = locked([](World& w, const std::string& id) {
        return std::any_of(w.entries.begin(), w.entries.end(),
                           [&](const auto& e) { return e.manifest.recordingId == id; });
      }),
      .preserve = [](const RecordingUploadContext&, const auto&, const auto&,
                     const auto&) { return true; },
      .removeLocalCopy =
          locked([](World& w, const std::string& id) { w.removedCopies.push_back(id); }),
      .setLastError = locked([](World& w, const std::string& error, const std::string&) {
        w.lastErrors.push_back(error);
      }),
      .setAwaitingDecisionReason = [](const auto&, const auto&) {},
      .updateActiveUploadState =
          locked([](World& w, const auto& change) { w.activeState = change(w.activeState); }),
      .refreshUploadTargets =
          [w](const std::string&, const std::string& id) {
            {
              std::lock_guard lock(w->mutex);
              w->refreshed.push_back(id);
            }
            RefreshUploadTargetsData data;
            data.main_video = {"fresh-upload", "fresh-key", "video/mp4"};
            return data;
          },
      .makeContext =
          [w](const PendingUploadEntry& entry, const auto&, auto session) {
            {
              std::lock_guard lock(w->mutex);
              w->contextsMade.push_back(entry.manifest.recordingId);
              if (w->keptTargetsError) throw *w->keptTargetsError;
            }
            RecordingUploadContext::Fields fields;
            fields.recordingId = entry.manifest.recordingId;
            fields.teamId = entry.manifest.teamId;
            fields.userId = entry.manifest.userId;
            fields.session = std::move(session);
            return std::make_shared<RecordingUploadContext>(
                fields, RecordingUploadContext::Targets{}, RecordingUploadContext::LiveSessions{});
          },
      .complete =
          [w](RecordingUploadContext& context, const auto&, const auto&, const auto&, auto progress,
              auto) {
            World::Outcome outcome;
            std::string answer;
            {
              std::lock_guard lock(w->mutex);
              w->completed.push_back(context.recordingId());
              if (!w->outcomes.empty()) {
                outcome = std::move(w->outcomes.front());
                w->outcomes.pop_front();
              }
              answer = w->editorAnswer;
            }
            if (progress) progress(0.5, "");
            return outcome ? outcome(context) : answer;
          },
      .reportFailure =
          [w](const auto&, const std::string& phase, const auto&, const std::string& id, auto) {
            std::lock_guard lock(w->mutex);
            w->reports.push_back(phase + " " + id);
          },
      .cancelRecording = locked([](World& w, const std::string& team, const std::string& id) {
        w.cancelled.push_back(team + "/" + id);
      }),
      .abortUploads = locked([](World& w, const std::shared_ptr<RecordingUploadContext>& c) {
        w.aborted.push_back(c->recordingId());
      }),
      .cleanupTempFiles = [](const std::string&) {},
      .beginUploadActivity = locked([](World& w) { ++w.activity; }),
      .endUploadActivity = locked([](World& w) { --w.activity; }),
      .announce =
          locked([](World& w, const std::string& text, bool) { w.announcements.push_back(text); }),
      // The desktop answers later, on the main queue, as the program's opener does.
      .openURL = locked([](World& w, const std::string& url, std::function<void(bool)> done) {
        w.opened.push_back(url);
        DispatchQueue::main().async([done, opens = w.desktopOpens] { done(opens); });
      }),
      .copyToPasteboard =
          locked([](World& w, const std::string& text) { w.copied.push_back(text); }),
      .showFile = locked([](World& w, const auto& file, std::function<void(bool)> done) {
        w.shownFiles.push_back(file);
        DispatchQueue::main().async([done, opens = w.desktopOpens] { done(opens); });
      }),
      .setAppUploadProgress = locked(
          [](World& w, std::optional<double> progress) { w.appProgress.push_back(progress); }),
      .addRecentRecording = locked([](World& w, const std::string& id, const std::string& title,
                                      std::optional<int> seconds, const std::string& url) {
        w.recents.push_back({id, title, seconds, url});
      }),
      .openRecordingWhenUploaded = locked([](World& w) { return w.openWhenUploaded; }),
      .isRecordingLive = [] { return false; },
      .isSetupWindowVisible = [] { return false; },
      .showSetupWindow = [] {},
      .showSignInWindow = [] {},
      .videoDurationSeconds = locked([](World& w, const auto&) { return w.videoSeconds; }),
      .deviceKind =
          [](const std::string&) { return std::optional<UploadJobEnvironment::DeviceKind>(); },
      .appVersion = [] { return std::string("2.4.0"); },
      .buildNumber = [] { return std::string("311"); },
      .shortDate = [](auto) { return std::string("16 Dec, 10:07"); },
  });
}

inline std::shared_ptr<RecordingUploadContext> sessionContext(
    const std::string& id, std::optional<std::string> userId = "user-1") {
  RecordingUploadContext::Fields fields;
  fields.recordingId = id;
  fields.teamId = "team-1";
  fields.userId = std::move(userId);
  return std::make_shared<RecordingUploadContext>(fields, RecordingUploadContext::Targets{},
                                                  RecordingUploadContext::LiveSessions{});
}

inline PendingUploadEntry storedEntry(const std::string& id,
                                      std::optional<std::string> userId = "user-1") {
  PendingUploadEntry entry;
  entry.manifest.recordingId = id;
  entry.manifest.teamId = "team-1";
  entry.manifest.userId = std::move(userId);
  entry.manifest.videoFile = "video.mp4";
  entry.directory = "/kept/" + id;
  return entry;
}

// A controller over fake collaborators, on a virtual clock and a pumped
// main loop.
class JobsTest : public ::testing::Test {
 protected:
  JobsTest() : controller(UploadCardController::make(fakeEnvironment(world))) {}
  ~JobsTest() override {
    for (auto& gate : gates) gate->open.set_value();
    loop.runUntil([&] { return std::none_of(controller->jobs().begin(), controller->jobs().end(),
                                            [](const auto& j) { return j->isRunning(); }); });
  }

  World::Outcome gated() {
    gates.push_back(std::make_unique<Gate>());
    return gates.back()->outcome();
  }
  void release(std::size_t gate) { gates.at(gate)->open.set_value(); gates.erase(gates.begin() + static_cast<long>(gate)); }
  void script(World::Outcome outcome) {
    std::lock_guard lock(world->mutex);
    world->outcomes.push_back(std::move(outcome));
  }
  void settle(const std::shared_ptr<UploadJob>& job) {
    ASSERT_TRUE(loop.runUntil([&] { return !job->isRunning(); }));
    loop.runPending();
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  std::shared_ptr<UploadJob> upload(const std::string& id) {
    controller->upload(sessionContext(id), "/tmp/" + id + ".mp4", std::nullopt, std::nullopt);
    return controller->job(id);
  }
  PhaseKind kindOf(const std::shared_ptr<UploadJob>& job) { return job->card().phase.value().kind(); }

  test::LogCapture log;
  VirtualClock clock;
  ScopedClock scopedClock{clock};
  MainLoop loop;
  std::shared_ptr<World> world = std::make_shared<World>();
  std::vector<std::unique_ptr<Gate>> gates;
  std::shared_ptr<UploadCardController> controller;
};

}  // namespace quendix::test
