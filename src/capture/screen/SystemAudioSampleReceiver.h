#pragma once

#include "platform/media/SampleBuffer.h"

namespace quendix {

// Where the main screen stream's system-audio samples go: the system-audio
// recorder of the audio subsystem implements it. Called on the audio
// sample-handler queue, one sample at a time.
class SystemAudioSampleReceiver {
 public:
  virtual ~SystemAudioSampleReceiver() = default;
  virtual void processSampleBuffer(const SampleBuffer& sample) = 0;
};

}  // namespace quendix
