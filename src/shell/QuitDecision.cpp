#include "shell/QuitDecision.h"

#include <algorithm>
#include <system_error>

#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"

namespace quendix {

std::vector<std::string> QuitDecision::Ports::missing() const {
  return PortCheck()
      .require(lifecycle, "lifecycle")
      .require(jobs, "jobs")
      .require(pendingRoot, "pendingRoot")
      .require(ask, "ask")
      .require(liveSession, "liveSession")
      .require(completeRecording, "completeRecording")
      .require(exit, "exit")
      .require(forceDisableProtections, "forceDisableProtections")
      .require(removeStatusItem, "removeStatusItem")
      .require(startRelaunch, "startRelaunch")
      .missing();
}

namespace {

using Phase = RecordingSession::Phase;
using CardKind = UploadCardModel::Phase::Kind;

bool isRecordingPhase(Phase phase) { return phase == Phase::recording || phase == Phase::paused; }

bool hasLeftRecording(Phase phase) {
  return phase == Phase::uploading || phase == Phase::kept || phase == Phase::done;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

QuitDecision::QuitDecision(Ports ports) : ports_(std::move(ports)) {}

QuitDecision::~QuitDecision() { *alive_ = false; }

void QuitDecision::requestQuit() {
  if (terminated_) return;
  if (terminateReply() != Reply::terminateNow) return;
  terminated_ = true;
  willTerminate();
  if (ports_.exit) ports_.exit();
}

QuitDecision::Reply QuitDecision::terminateReply() {
  if (quitConfirmed_) return Reply::terminateNow;
  using Lifecycle = RecordingState::LifecycleState;
  const Lifecycle lifecycle = ports_.lifecycle ? ports_.lifecycle() : Lifecycle::idle;
  if (lifecycle == Lifecycle::completing) {
    waitForRecordingToStop([this] { confirmQuit(); });
    return Reply::cancel;
  }
  if (lifecycle == Lifecycle::recording) {
    ask("You’re still recording.", "Stop and upload what you’ve recorded, or keep recording.",
        "Keep recording", "Stop and quit",
        [this] { waitForRecordingToStop([this] { confirmQuit(); }); });
    return Reply::cancel;
  }
  const auto concern = UploadCardController::quitConcern(
      quitStates(ports_.jobs ? ports_.jobs() : std::vector<Job>{},
                 ports_.pendingRoot ? ports_.pendingRoot() : std::nullopt));
  using Kind = UploadCardController::QuitConcern::Kind;
  const std::string lossMessage =
      "Quendix couldn’t keep a copy of this recording, so quitting now loses it.";
  switch (concern.kind) {
    case Kind::none:
      return Reply::terminateNow;
    case Kind::uploading:
      ask("Your recording is still uploading.",
          concern.allHaveLocalCopies ? "It finishes the next time you open Quendix." : lossMessage,
          "Keep uploading", "Quit", [this] { confirmQuit(); });
      return Reply::cancel;
    case Kind::unfinishedWithoutLocalCopy:
      ask("Your recording hasn’t uploaded.", lossMessage, "Don’t quit", "Quit",
          [this] { confirmQuit(); });
      return Reply::cancel;
  }
  return Reply::cancel;
}

void QuitDecision::ask(const std::string& title, const std::string& message,
                       const std::string& safeTitle, const std::string& actionTitle,
                       std::function<void()> action) {
  // The relaunch rides on the action: the safe answer, or a question that
  // is dropped because another one is open, leaves none behind.
  auto relaunch = std::exchange(relaunchProgram_, std::nullopt);
  if (!ports_.ask) return;
  ports_.ask(title, message, safeTitle, actionTitle,
             [this, alive = alive_, relaunch, action = std::move(action)] {
               if (!*alive) return;
               if (relaunch) relaunchProgram_ = relaunch;
               action();
             });
}

void QuitDecision::confirmQuit() {
  quitConfirmed_ = true;
  requestQuit();
}

void QuitDecision::waitForRecordingToStop(std::function<void()> then) {
  afterWait_.push_back(std::move(then));
  if (waiting_) return;
  waiting_ = true;
  poll();
}

void QuitDecision::poll() {
  if (!waiting_) return;
  auto session = ports_.liveSession ? ports_.liveSession() : nullptr;
  if (session == nullptr || hasLeftRecording(session->phase())) {
    waiting_ = false;
    for (auto& then : std::exchange(afterWait_, {})) then();
    return;
  }
  const bool idleRecording = isRecordingPhase(session->phase()) && !session->operation();
  if (idleRecording && completing_.lock() != session && ports_.completeRecording) {
    completing_ = session;
    ports_.completeRecording([this, alive = alive_, weak = std::weak_ptr(session)] {
      if (!*alive) return;
      auto stopped = weak.lock();
      if (!waiting_ || stopped == nullptr || !isRecordingPhase(stopped->phase())) return;
      // Polling on would only ask again for what just failed.
      Logger::error("Quit: the recording could not be stopped; the program keeps running");
      waiting_ = false;
      afterWait_.clear();
    });
  }
  DispatchQueue::main().asyncAfter(kPollInterval, [this, alive = alive_] {
    if (*alive) poll();
  });
}

void QuitDecision::willTerminate() {
  Logger::info("Application will terminate");
  if (ports_.forceDisableProtections) ports_.forceDisableProtections();
  if (ports_.removeStatusItem) ports_.removeStatusItem();
  if (auto program = std::exchange(relaunchProgram_, std::nullopt)) {
    if (!ports_.startRelaunch || !ports_.startRelaunch(*program))
      Logger::error("Relaunch failed: the helper did not start");
  }
}

void QuitDecision::requestRelaunch(std::string program) { relaunchProgram_ = std::move(program); }

std::vector<UploadCardController::QuitState> QuitDecision::quitStates(
    const std::vector<Job>& jobs, const std::optional<std::filesystem::path>& root) {
  std::vector<UploadCardController::QuitState> states;
  states.reserve(jobs.size());
  for (const auto& job : jobs) {
    UploadCardController::QuitState state;
    state.uploads = job.isRunning || job.phase == CardKind::paused ||
                    job.phase == CardKind::saving || job.phase == CardKind::waiting;
    state.isDone = job.phase == CardKind::done;
    if (root) {
      const std::string folder = replaceAll(replaceAll(job.id, "/", "_"), "..", "_");
      std::error_code error;
      state.hasLocalCopy = std::filesystem::exists(*root / folder / "manifest.json", error);
    }
    states.push_back(state);
  }
  return states;
}

}  // namespace quendix
