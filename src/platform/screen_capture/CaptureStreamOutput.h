#pragma once

#include "platform/screen_capture/StreamOutputType.h"
#include "platform/media/SampleBuffer.h"

namespace quendix {

class CaptureStream;

// Receives the samples of a capture stream.
//
// Called on the queue given when the output was added, one sample at a time
// per output and type, in capture order. A screen sample carries its frame
// status (FrameStatus) as an attachment and a picture only when the status
// is complete; its presentation time is the host time of the grab.
class CaptureStreamOutput {
 public:
  virtual ~CaptureStreamOutput() = default;
  virtual void stream(CaptureStream& stream, const SampleBuffer& sample, StreamOutputType type) = 0;
};

}  // namespace quendix
