#pragma once

#include "platform/audio/AudioStatus.h"

namespace quendix {

// The outcome of one read of the audio platform: a status, and the value
// when the status is 0.
template <typename T>
struct AudioPropertyRead {
  AudioStatus status = audio_status::kNoError;
  T value{};

  bool ok() const { return status == audio_status::kNoError; }
};

}  // namespace quendix
