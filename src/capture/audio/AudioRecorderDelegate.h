#pragma once

#include <exception>

namespace quendix {

class MicrophoneRecorder;

// What a microphone recorder reports to its owner, always on the main queue
// and only while the owner is set.
class AudioRecorderDelegate {
 public:
  virtual ~AudioRecorderDelegate() = default;
  // A failure the recorder cannot absorb; `error` holds an Error.
  virtual void audioRecorderDidFail(MicrophoneRecorder& recorder, std::exception_ptr error) = 0;
  virtual void audioRecorderDidStartRecording(MicrophoneRecorder& recorder) = 0;
  virtual void audioRecorderDidStopRecording(MicrophoneRecorder& recorder) = 0;
};

}  // namespace quendix
