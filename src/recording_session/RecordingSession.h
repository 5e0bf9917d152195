#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "recording_session/Uuid.h"

namespace quendix {

// Where one recording attempt stands: its phase, the service's recording id,
// the time accounting of the current take, why capture was interrupted and
// whether a restart or a delete is under way. One session per attempt,
// never reused.
//
// Every driver (recording manager, device recording, upload job, error
// handler) moves the session only through `transition`, `beginOperation`,
// `endOperation`, `interrupt` and `restartClock`, which refuse what the
// phase table does not allow, so two drivers can never put it into an
// impossible state. Refused changes return false and change nothing.
//
// Thread-safe: the five mutable fields live behind one mutex; every getter
// takes it. `onChange` is called after the mutex is released, on the
// caller's thread, once per successful change.
// Lock order: the session centre's lock may be held while a session's lock
// is taken, never the reverse; a session never calls into the centre while
// holding its own lock.
//
//   auto session = std::make_shared<RecordingSession>(RecordingSession::Source::screen);
//   session->transition(std::nullopt, RecordingSession::Phase::countdown);
//   session->transition(RecordingSession::PhaseSet{RecordingSession::Phase::countdown},
//                       RecordingSession::Phase::recording);
class RecordingSession {
 public:
  using Date = std::chrono::system_clock::time_point;

  // Declared in this order; a phase before `uploading` is an active one.
  enum class Phase { preparing, countdown, recording, paused, finishing, uploading, kept, done };
  enum class Source { screen, device };
  // `delete` is a keyword; the raw value stays "delete".
  enum class Operation { restart, delete_ };
  using PhaseSet = std::set<Phase>;

  // Time accounting of the current take.
  struct Clock {
    std::optional<Date> takeStart;    // nil until capture has started
    double pausedTotal = 0;           // seconds paused within the take
    std::optional<Date> pausedSince;  // start of the pause in progress

    // Recorded seconds of the take at `at` (frozen while paused), never
    // below 0; 0 before the take has started.
    double elapsed(Date at) const;
    bool operator==(const Clock&) const = default;
  };

  // A consistent copy of the five guarded fields.
  struct State {
    Phase phase = Phase::preparing;
    std::optional<std::string> recordingId;
    Clock clock;
    std::optional<std::string> interruption;
    std::optional<Operation> operation;
    bool operator==(const State&) const = default;
  };

  using ChangeHandler = std::function<void(RecordingSession&)>;

  // A new attempt in `preparing`, created now (on Clock::current()).
  explicit RecordingSession(Source source);
  RecordingSession(const RecordingSession&) = delete;
  RecordingSession& operator=(const RecordingSession&) = delete;

  const Uuid& id() const { return id_; }
  Source source() const { return source_; }
  Date createdAt() const { return createdAt_; }
  // The first 8 characters of the id, as log lines show it.
  std::string shortId() const;

  Phase phase() const;
  std::optional<std::string> recordingId() const;
  Clock clock() const;
  std::optional<std::string> interruption() const;
  std::optional<Operation> operation() const;
  State state() const;

  // Stores the service's recording id, then calls `onChange`.
  void setRecordingId(std::optional<std::string> recordingId);
  // Installed by the session centre.
  void setOnChange(ChangeHandler handler);

  // Moves to `to` when the session is in `from` (nil: any phase), the table
  // allows the edge, and no operation blocks it (a running operation lets
  // through only changes made on its behalf, and moves to `done`). Returns
  // whether the phase changed; logs "[SESSION] …" and emits the metric
  // "recording.state.transition".
  bool transition(const std::optional<PhaseSet>& from, Phase to,
                  std::optional<Operation> by = std::nullopt);
  // Claims the session for a restart or delete: no other operation runs and
  // the phase is in `from`.
  bool beginOperation(Operation operation, const PhaseSet& from);
  // Releases `operation` when it is the running one; otherwise nothing.
  void endOperation(Operation operation);
  // Records a capture interruption, pausing a recording session first.
  // False (and no reason stored) when the session could not be paused or
  // was resumed before the reason could be stored.
  bool interrupt(std::string reason);
  // Starts a new take at `at`; a paused session stays paused from `at`.
  void restartClock(Date at);

  static bool canTransition(Phase from, Phase to);
  // The allowed edges, keyed by the current phase; `done` maps to none.
  static const std::map<Phase, PhaseSet>& allowedTransitions();
  // Every phase in declaration order.
  static const std::array<Phase, 8>& allPhases();

 private:
  void notifyChanged();

  const Uuid id_;
  const Source source_;
  const Date createdAt_;

  mutable std::mutex mutex_;
  State state_;
  ChangeHandler onChange_;
};

// Raw values: the case names ("preparing" … "done", "screen", "device",
// "restart", "delete").
std::string_view rawValue(RecordingSession::Phase phase);
std::string_view rawValue(RecordingSession::Source source);
std::string_view rawValue(RecordingSession::Operation operation);

// True for `preparing` through `finishing`.
bool isActivePhase(RecordingSession::Phase phase);

}  // namespace quendix
