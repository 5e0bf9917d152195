#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/Published.h"
#include "foundation/Signal.h"
#include "recording_session/RecordingEvent.h"
#include "recording_session/RecordingSession.h"

namespace quendix {

class UserDefaults;

// The one place that knows which recording session is live. It admits one
// active attempt at a time, mirrors every change of the live session into
// `live` for the user interface, and carries `RecordingEvent` notices to the
// recording bar. It holds no recording logic: drivers move the session, the
// centre only mirrors it.
//
// A session stops being live at its first change past `finishing`
// (uploading, kept, done): the centre drops it and publishes the empty
// snapshot, so a new recording may begin while the previous one uploads.
//
// Threads: `begin`, `publish`, `current` and `emit` may be called from any
// thread. `live` is assigned, and `events` emitted, only on the main queue,
// asynchronously and in the order of the changes; `live` is assigned only
// when the snapshot differs from the one it holds. Subscribers of `live`
// get the current value at once (Published); subscribers of `events` get
// only later events.
// Lock order: the centre's lock, then a session's lock.
class RecordingSessionCenter : public std::enable_shared_from_this<RecordingSessionCenter> {
 public:
  using Date = std::chrono::system_clock::time_point;

  // The session as the user interface sees it. Empty when no session is live.
  struct Snapshot {
    std::optional<RecordingSession::Phase> phase;
    std::optional<RecordingSession::Source> source;
    std::optional<std::string> recordingId;
    RecordingSession::Clock clock;
    std::optional<std::string> interruption;
    std::optional<RecordingSession::Operation> operation;
    std::optional<Date> countdownStartedAt;  // only while the phase is countdown
    std::int64_t countdownSeconds = 0;       // the "countDownTimer" setting, never negative
    bool operator==(const Snapshot&) const = default;
  };

  // A centre that reads "countDownTimer" from `defaults`; the program makes
  // one and hands it on.
  static std::shared_ptr<RecordingSessionCenter> create(UserDefaults& defaults);

  // Starts a new attempt for `source` (phase `preparing`), or refuses with
  // nullptr while the live session is active (`preparing` … `finishing`).
  std::shared_ptr<RecordingSession> begin(RecordingSession::Source source);
  // The live session, or nullptr.
  std::shared_ptr<RecordingSession> current() const;
  // The live session's phase; nothing when none is live.
  std::optional<RecordingSession::Phase> currentPhase() const;
  // Mirrors `session` into `live` when it is the live one; the session's
  // change handler. Runs on the thread of the change.
  void publish(RecordingSession& session);
  // Delivers `event` on `events`, always later on the main queue.
  void emit(RecordingEvent event);

  // Observed by the user interface; assigned only by the centre.
  Published<Snapshot> live;
  Signal<const RecordingEvent&> events;

  // Use `create`.
  explicit RecordingSessionCenter(UserDefaults& defaults);

 private:
  UserDefaults& defaults_;
  mutable std::mutex mutex_;
  std::shared_ptr<RecordingSession> current_;
  std::optional<Date> countdownStartedAt_;
};

}  // namespace quendix
