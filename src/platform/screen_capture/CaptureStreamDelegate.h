#pragma once

#include "platform/media/MediaError.h"

namespace quendix {

class CaptureStream;

// Told when a running stream stops without being asked to: the captured
// window closed, the display went away, the connection to the display
// server broke. Called once, on a thread of the stream's own; the stream
// delivers nothing afterwards.
class CaptureStreamDelegate {
 public:
  virtual ~CaptureStreamDelegate() = default;
  virtual void streamDidStopWithError(CaptureStream& stream, const MediaError& error) = 0;
};

}  // namespace quendix
