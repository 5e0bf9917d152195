#include "permissions/ScreenCaptureWarmUpDelegate.h"

#include "logging/Logger.h"

namespace quendix {

void ScreenCaptureWarmUpDelegate::streamDidStopWithError(CaptureStream&, const MediaError& error) {
  if (error.code() == 0) return;
  Logger::info("Screen capture warm-up stream stopped: " + error.errorDescription());
}

void ScreenCaptureWarmUpDelegate::stream(CaptureStream&, const SampleBuffer&, StreamOutputType) {}

}  // namespace quendix
