#pragma once

namespace quendix {

// What the recording orchestration reads of the microphone recorder of a
// recording (held in RecordingState::audioRecorder). The audio capture
// subsystem supplies the recorder; this interface grows with it.
class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;
  // Microphone capture was requested for this recording. Main thread.
  virtual bool isRecordingEnabled() const = 0;
};

}  // namespace quendix
