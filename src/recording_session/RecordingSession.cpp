#include "recording_session/RecordingSession.h"

#include <algorithm>
#include <utility>

#include "foundation/Clock.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

constexpr Logger::Component kSessionLog{"SESSION"};

using Phase = RecordingSession::Phase;

RecordingSession::Date wallNow() {
  return ::quendix::Clock::current().wallNow();
}

double secondsBetween(RecordingSession::Date from, RecordingSession::Date to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

std::string_view rawValue(RecordingSession::Phase phase) {
  switch (phase) {
    case Phase::preparing:
      return "preparing";
    case Phase::countdown:
      return "countdown";
    case Phase::recording:
      return "recording";
    case Phase::paused:
      return "paused";
    case Phase::finishing:
      return "finishing";
    case Phase::uploading:
      return "uploading";
    case Phase::kept:
      return "kept";
    case Phase::done:
      return "done";
  }
  return "done";
}

std::string_view rawValue(RecordingSession::Source source) {
  return source == RecordingSession::Source::screen ? "screen" : "device";
}

std::string_view rawValue(RecordingSession::Operation operation) {
  return operation == RecordingSession::Operation::restart ? "restart" : "delete";
}

bool isActivePhase(RecordingSession::Phase phase) {
  return phase < Phase::uploading;
}

double RecordingSession::Clock::elapsed(Date at) const {
  if (!takeStart) return 0;
  Date end = pausedSince ? *pausedSince : at;
  return std::max(0.0, secondsBetween(*takeStart, end) - pausedTotal);
}

RecordingSession::RecordingSession(Source source)
    : id_(Uuid::random()), source_(source), createdAt_(wallNow()) {}

std::string RecordingSession::shortId() const {
  return id_.uuidString().substr(0, 8);
}

Phase RecordingSession::phase() const {
  std::lock_guard lock(mutex_);
  return state_.phase;
}

std::optional<std::string> RecordingSession::recordingId() const {
  std::lock_guard lock(mutex_);
  return state_.recordingId;
}

RecordingSession::Clock RecordingSession::clock() const {
  std::lock_guard lock(mutex_);
  return state_.clock;
}

std::optional<std::string> RecordingSession::interruption() const {
  std::lock_guard lock(mutex_);
  return state_.interruption;
}

std::optional<RecordingSession::Operation> RecordingSession::operation() const {
  std::lock_guard lock(mutex_);
  return state_.operation;
}

RecordingSession::State RecordingSession::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void RecordingSession::setRecordingId(std::optional<std::string> recordingId) {
  {
    std::lock_guard lock(mutex_);
    state_.recordingId = std::move(recordingId);
  }
  notifyChanged();
}

void RecordingSession::setOnChange(ChangeHandler handler) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(handler);
}

void RecordingSession::notifyChanged() {
  ChangeHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = onChange_;
  }
  if (handler) handler(*this);
}

bool RecordingSession::transition(const std::optional<PhaseSet>& from, Phase to,
                                  std::optional<Operation> by) {
  const Date now = wallNow();
  Phase old;
  std::optional<Operation> blocking;
  bool applied = false;
  {
    std::lock_guard lock(mutex_);
    old = state_.phase;
    if (state_.operation && by != state_.operation && to != Phase::done) {
      blocking = state_.operation;
    } else if ((!from || from->count(old) != 0) && canTransition(old, to)) {
      state_.phase = to;
      if (to == Phase::done) state_.operation.reset();
      Clock& clock = state_.clock;
      if (to == Phase::paused && !clock.pausedSince) clock.pausedSince = now;
      if (old == Phase::paused && clock.pausedSince) {
        clock.pausedTotal += secondsBetween(*clock.pausedSince, now);
        clock.pausedSince.reset();
      }
      if (to != Phase::paused) state_.interruption.reset();
      applied = true;
    }
  }

  const std::string prefix = std::string(rawValue(source_)) + " " + shortId() + ": ";
  if (!applied) {
    if (!blocking && to == old) return false;
    std::string line =
        prefix + std::string(rawValue(old)) + " → " + std::string(rawValue(to)) + " refused";
    if (blocking) line += " (" + std::string(rawValue(*blocking)) + " running)";
    kSessionLog.warning(line);
    return false;
  }
  kSessionLog.info(prefix + std::string(rawValue(old)) + " → " + std::string(rawValue(to)));
  Logger::metric("recording.state.transition", 1, {{"to", std::string(rawValue(to))}});
  notifyChanged();
  return true;
}

bool RecordingSession::beginOperation(Operation operation, const PhaseSet& from) {
  Phase phase;
  std::optional<Operation> running;
  bool began = false;
  {
    std::lock_guard lock(mutex_);
    phase = state_.phase;
    running = state_.operation;
    if (!running && from.count(phase) != 0) {
      state_.operation = operation;
      began = true;
    }
  }
  const std::string prefix =
      std::string(rawValue(source_)) + " " + shortId() + ": " + std::string(rawValue(operation));
  if (!began) {
    std::string line = prefix + " refused (" + std::string(rawValue(phase));
    if (running) line += ", " + std::string(rawValue(*running)) + " running";
    kSessionLog.warning(line + ")");
    return false;
  }
  kSessionLog.info(prefix + " began");
  notifyChanged();
  return true;
}

void RecordingSession::endOperation(Operation operation) {
  bool cleared = false;
  {
    std::lock_guard lock(mutex_);
    if (state_.operation == operation) {
      state_.operation.reset();
      cleared = true;
    }
  }
  if (cleared) notifyChanged();
}

bool RecordingSession::interrupt(std::string reason) {
  if (phase() != Phase::paused && !transition(PhaseSet{Phase::recording}, Phase::paused)) {
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // A resume may have landed since the pause: a recording session
    // carries no interruption.
    if (state_.phase != Phase::paused) return false;
    state_.interruption = std::move(reason);
  }
  notifyChanged();
  return true;
}

void RecordingSession::restartClock(Date at) {
  {
    std::lock_guard lock(mutex_);
    Clock clock;
    clock.takeStart = at;
    if (state_.phase == Phase::paused) clock.pausedSince = at;
    state_.clock = clock;
  }
  notifyChanged();
}

const std::map<Phase, RecordingSession::PhaseSet>& RecordingSession::allowedTransitions() {
  static const std::map<Phase, PhaseSet> table = {
      {Phase::preparing, {Phase::countdown, Phase::recording, Phase::done}},
      {Phase::countdown, {Phase::recording, Phase::done}},
      {Phase::recording, {Phase::paused, Phase::finishing, Phase::done}},
      {Phase::paused, {Phase::recording, Phase::finishing, Phase::done}},
      {Phase::finishing, {Phase::uploading, Phase::kept, Phase::done}},
      {Phase::uploading, {Phase::kept, Phase::done}},
      {Phase::kept, {Phase::uploading, Phase::done}},
      {Phase::done, {}},
  };
  return table;
}

bool RecordingSession::canTransition(Phase from, Phase to) {
  const auto& table = allowedTransitions();
  auto it = table.find(from);
  return it != table.end() && it->second.count(to) != 0;
}

const std::array<Phase, 8>& RecordingSession::allPhases() {
  static const std::array<Phase, 8> phases = {Phase::preparing, Phase::countdown, Phase::recording,
                                              Phase::paused,    Phase::finishing, Phase::uploading,
                                              Phase::kept,      Phase::done};
  return phases;
}

}  // namespace quendix
