#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// The errors of the microphone path: the device manager, the input unit,
// the files, the state machine and the recorder throw them; the microphone
// operation reports them. The description is the user-facing text; there is
// no recovery suggestion.
class AudioRecordingError : public Error {
 public:
  enum class Kind {
    audioUnitInitializationFailed,  // status
    audioFileOpenFailed,            // status
    audioFileWriteFailed,           // status
    invalidStateTransition,         // text
    microphoneCaptureFailed,        // text
    microphoneNotFound,
    recordingIdNotFound,
    audioFileCreationFailed,
    audioBufferAllocationFailed,
    recordingNotStarted,
    microphoneDisconnected,
    permissionDenied,
    completionTimedOut,
  };

  static AudioRecordingError audioUnitInitializationFailed(std::int32_t status);
  static AudioRecordingError audioFileOpenFailed(std::int32_t status);
  static AudioRecordingError audioFileWriteFailed(std::int32_t status);
  static AudioRecordingError invalidStateTransition(std::string text);
  static AudioRecordingError microphoneCaptureFailed(std::string text);
  // A case without a value.
  explicit AudioRecordingError(Kind kind);

  Kind kind() const { return kind_; }
  // The status of the three status cases.
  std::optional<std::int32_t> status() const { return status_; }
  // The text of the two text cases.
  const std::optional<std::string>& text() const { return text_; }

 private:
  AudioRecordingError(Kind kind, std::optional<std::int32_t> status,
                      std::optional<std::string> text);

  Kind kind_;
  std::optional<std::int32_t> status_;
  std::optional<std::string> text_;
};

}  // namespace quendix
