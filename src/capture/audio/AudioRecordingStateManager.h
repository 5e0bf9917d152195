#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/audio/AudioRecordingState.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

// The state machine of one microphone recorder.
//
// Guarded transitions (`start`, `pause`, `stop`) refuse a state that does not
// allow them with AudioRecordingError::invalidStateTransition ("start requires
// idle, was <state>", ...); the direct writes (`markRecording`, `markIdle`,
// `fail`) always store their state. Every stored state logs "Audio recording
// state changed from <old> to <new>" and is handed to the handlers on the
// main queue, in the order of the writes; refusals and no-ops (pause while
// paused, stop while stopping) log nothing and call no handler.
//
// Threads: reads and writes from any thread except a block of the
// manager's own queue "AudioRecordingStateQueue" (concurrent: reads run side
// by side, writes as synchronous barriers). Handlers run on the main queue
// after the write that scheduled them returned, each with the state that
// write stored; a handler block that runs after the manager is destroyed
// does nothing.
class AudioRecordingStateManager {
 public:
  using StateChangeHandler = std::function<void(const AudioRecordingState&)>;

  static constexpr std::string_view kQueueLabel = "AudioRecordingStateQueue";

  AudioRecordingStateManager();
  // Waits for the queued handler reset. Precondition: not on the queue.
  ~AudioRecordingStateManager();
  AudioRecordingStateManager(const AudioRecordingStateManager&) = delete;
  AudioRecordingStateManager& operator=(const AudioRecordingStateManager&) = delete;

  AudioRecordingState currentState() const;
  std::string stateDescription() const;

  // idle → starting.
  void start();
  // recording → paused; paused stays.
  void pause();
  // recording or paused → stopping; stopping stays.
  void stop();
  void markRecording();
  void markIdle();
  void fail(std::shared_ptr<const Error> error);

  // Appends a handler (synchronous barrier).
  void addStateChangeHandler(StateChangeHandler handler);
  // Empties the handler list; returns without waiting.
  void removeAllStateChangeHandlers();

 private:
  struct Core;

  // Runs one write as a barrier; throws its refusal after the block.
  void write(const std::function<std::optional<AudioRecordingState>(
                 const AudioRecordingState&, std::optional<std::string>& refusal)>& transition);

  std::shared_ptr<Core> core_;
};

}  // namespace quendix
