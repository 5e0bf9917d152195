#pragma once

#include "platform/screen_capture/CaptureStreamDelegate.h"
#include "platform/screen_capture/CaptureStreamOutput.h"

namespace quendix {

// Listens to the warm-up stream: drops every sample, and logs a stop the
// stream reports with a real error.
class ScreenCaptureWarmUpDelegate final : public CaptureStreamDelegate,
                                          public CaptureStreamOutput {
 public:
  void streamDidStopWithError(CaptureStream& stream, const MediaError& error) override;
  void stream(CaptureStream& stream, const SampleBuffer& sample, StreamOutputType type) override;
};

}  // namespace quendix
