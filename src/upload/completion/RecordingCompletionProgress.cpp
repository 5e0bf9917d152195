#include <charconv>
#include <cmath>

#include "upload/completion/RecordingCompletion.h"

namespace quendix {

namespace {

// Fixed-point text with a full stop whatever the process's locale: the
// upload job reads the number back.
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

void RecordingCompletion::reportVideoUploadProgress(double fraction,
                                                    CompletionProgressPresenter& presenter,
                                                    double progressStart, double progressEnd,
                                                    Clock::TimePoint startedAt,
                                                    double bytesInUpload,
                                                    const SpeedHandler& speedHandler) {
  double value = progressStart + fraction * (progressEnd - progressStart);
  if (std::isnan(value) || value < 0) value = 0;
  if (value > 1) value = 1;
  presenter.report(value, "Uploading recording...");

  if (!speedHandler || !(bytesInUpload > 0)) return;
  const double elapsed = std::chrono::duration<double>(Clock::current().now() - startedAt).count();
  if (!(elapsed > kMinimumSpeedIntervalSeconds)) return;
  speedHandler(uploadSpeedText(fraction * bytesInUpload / elapsed));
}

std::string RecordingCompletion::uploadSpeedText(double bytesPerSecond) {
  const double megabytes = bytesPerSecond / 1'048'576;
  if (megabytes >= 1) return fixed(megabytes, 1) + " MB/s";
  return fixed(bytesPerSecond / 1024, 0) + " KB/s";
}

}  // namespace quendix
