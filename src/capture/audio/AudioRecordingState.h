#pragma once

#include <memory>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// The life of one microphone capture. States compare by case only: two
// error states are equal whatever their errors. Copies share the error.
class AudioRecordingState {
 public:
  enum class Case { idle, starting, recording, paused, stopping, error };

  AudioRecordingState() = default;
  // A state without a value. Precondition: `c` is not `error`.
  explicit AudioRecordingState(Case c) : case_(c) {}
  static AudioRecordingState failed(std::shared_ptr<const Error> error);

  Case stateCase() const { return case_; }
  // The error of an error state; null otherwise.
  const std::shared_ptr<const Error>& error() const { return error_; }
  // "idle", "starting", "recording", "paused", "stopping", or
  // "error(" + the error's description + ")".
  std::string description() const;

  bool operator==(const AudioRecordingState& other) const { return case_ == other.case_; }
  bool operator==(Case c) const { return case_ == c; }

 private:
  Case case_ = Case::idle;
  std::shared_ptr<const Error> error_;
};

}  // namespace quendix
