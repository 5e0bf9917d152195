#include "recording_session/RecordingSessionCenter.h"

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix {

constexpr Logger::Component kSessionLog{"SESSION"};

std::shared_ptr<RecordingSessionCenter> RecordingSessionCenter::create(UserDefaults& defaults) {
  return std::make_shared<RecordingSessionCenter>(defaults);
}

RecordingSessionCenter::RecordingSessionCenter(UserDefaults& defaults) : defaults_(defaults) {}

std::shared_ptr<RecordingSession> RecordingSessionCenter::begin(RecordingSession::Source source) {
  auto session = std::make_shared<RecordingSession>(source);
  {
    std::lock_guard lock(mutex_);
    if (current_) {
      auto phase = current_->phase();
      if (isActivePhase(phase)) {
        kSessionLog.warning("start ignored — a recording is already " +
                            std::string(rawValue(phase)));
        return nullptr;
      }
    }
    current_ = session;
    countdownStartedAt_.reset();
  }
  std::weak_ptr<RecordingSessionCenter> weak = weak_from_this();
  session->setOnChange([weak](RecordingSession& changed) {
    if (auto center = weak.lock()) center->publish(changed);
  });
  kSessionLog.info(std::string(rawValue(source)) + " " + session->shortId() + ": began");
  publish(*session);
  return session;
}

std::optional<RecordingSession::Phase> RecordingSessionCenter::currentPhase() const {
  // The centre's lock is held only while fetching the reference.
  const std::shared_ptr<RecordingSession> session = current();
  if (!session) return std::nullopt;
  return session->phase();
}

std::shared_ptr<RecordingSession> RecordingSessionCenter::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void RecordingSessionCenter::publish(RecordingSession& session) {
  std::lock_guard lock(mutex_);
  if (current_.get() != &session) return;
  const RecordingSession::State state = session.state();
  if (state.phase == RecordingSession::Phase::countdown && !countdownStartedAt_) {
    countdownStartedAt_ = ::quendix::Clock::current().wallNow();
  }
  Snapshot snapshot;
  if (!isActivePhase(state.phase)) {
    current_.reset();
  } else {
    snapshot.phase = state.phase;
    snapshot.source = session.source();
    snapshot.recordingId = state.recordingId;
    snapshot.clock = state.clock;
    snapshot.interruption = state.interruption;
    snapshot.operation = state.operation;
    if (state.phase == RecordingSession::Phase::countdown) {
      snapshot.countdownStartedAt = countdownStartedAt_;
    }
    snapshot.countdownSeconds =
        std::max<std::int64_t>(0, defaults_.integerForKey("countDownTimer"));
  }
  // Dispatched under the lock so that snapshots reach `live` in the order
  // of the changes.
  std::weak_ptr<RecordingSessionCenter> weak = weak_from_this();
  DispatchQueue::main().async([weak, snapshot] {
    if (auto center = weak.lock()) center->live.setIfChanged(snapshot);
  });
}

void RecordingSessionCenter::emit(RecordingEvent event) {
  std::weak_ptr<RecordingSessionCenter> weak = weak_from_this();
  DispatchQueue::main().async([weak, event = std::move(event)] {
    if (auto center = weak.lock()) center->events.emit(event);
  });
}

}  // namespace quendix
