#include "recording_session/RecordingTimeLimitMonitor.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

// One tick a second: the thresholds are whole seconds and the notice must
// not appear noticeably late. Timers on the main queue fire as close to
// their deadline as the queue allows; no leeway is asked for.
constexpr std::chrono::seconds kTickInterval{1};

}  // namespace

RecordingTimeLimitMonitor::RecordingTimeLimitMonitor(
    std::shared_ptr<RecordingSessionCenter> sessions, std::shared_ptr<Environment> environment)
    : sessions_(std::move(sessions)),
      environment_(std::move(environment)),
      alive_(std::make_shared<RecordingTimeLimitMonitor*>(this)) {
  if (!sessions_) throw std::invalid_argument("the time-limit monitor needs the session centre");
  if (!environment_) throw std::invalid_argument("the time-limit monitor needs its environment");
}

RecordingTimeLimitMonitor::~RecordingTimeLimitMonitor() = default;

void RecordingTimeLimitMonitor::start() {
  std::weak_ptr<RecordingTimeLimitMonitor*> weak = alive_;
  DispatchQueue::main().async([weak] {
    if (auto alive = weak.lock()) (*alive)->startTimer();
  });
}

void RecordingTimeLimitMonitor::resetForNewTake() {
  std::weak_ptr<RecordingTimeLimitMonitor*> weak = alive_;
  DispatchQueue::main().async([weak] {
    auto alive = weak.lock();
    if (!alive) return;
    RecordingTimeLimitMonitor& self = **alive;
    self.didWarn_ = false;
    self.didStop_ = false;
    self.environment_->setBarNotice(std::nullopt, "");
  });
}

void RecordingTimeLimitMonitor::startTimer() {
  stopTimer();
  didWarn_ = false;
  didStop_ = false;
  std::weak_ptr<RecordingTimeLimitMonitor*> weak = alive_;
  timer_ = std::make_unique<DispatchTimer>(DispatchQueue::main(), kTickInterval,
                                           Clock::Duration::zero(), [weak] {
                                             if (auto alive = weak.lock()) (*alive)->tick();
                                           });
  timer_->start();
}

void RecordingTimeLimitMonitor::stopTimer() {
  // Destroying the timer from its own handler is allowed by DispatchTimer.
  timer_.reset();
}

double RecordingTimeLimitMonitor::recordedSeconds() {
  if (auto screen = environment_->screenRecorderDuration()) return *screen;
  if (auto device = environment_->deviceRecorderDuration()) return *device;
  if (auto session = sessions_->current()) {
    return session->clock().elapsed(Clock::current().wallNow());
  }
  return 0;
}

void RecordingTimeLimitMonitor::tick() {
  if (RecordingState::lifecycle(sessions_->currentPhase()) !=
      RecordingState::LifecycleState::recording) {
    stopTimer();
    return;
  }
  if (environment_->isBarOperationInProgress()) return;

  const double seconds = std::floor(recordedSeconds());
  if (seconds >= kWarningSeconds && !didWarn_) {
    didWarn_ = true;
    Logger::info("RecordingTimeLimitMonitor: 55-minute warning shown");
    std::shared_ptr<Environment> environment = environment_;
    DispatchQueue::main().async([environment] { environment->showRecordingBar(); });
    environment_->setBarNotice(std::string(kWarningTitle), "");
  }
  if (!didStop_ && seconds >= kStopSeconds) {
    didStop_ = true;
    stopTimer();
    Logger::warning("RecordingTimeLimitMonitor: 60-minute limit reached — completing recording");
    environment_->setBarNotice(std::nullopt, "");
    environment_->markStoppedAtTimeLimit();
    environment_->announceForScreenReader(kStoppedAnnouncement, false);
    environment_->completeRecording();
  }
}

}  // namespace quendix
