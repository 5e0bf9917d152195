#include "Services/Recording/RecordingPreparation.h"

#include <chrono>
#include <cstdint>

#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"

namespace quendix {

namespace {

// A stored length of 0 or less would flash the card; a huge one must not
// overflow the deadline's nanosecond count, so it is held at a century.
Clock::Duration countdownWait(std::int64_t seconds) {
  using namespace std::chrono;
  if (seconds < 1) return milliseconds(300);
  constexpr std::int64_t kMaxSeconds = std::int64_t{100} * 366 * 24 * 3600;
  return duration_cast<Clock::Duration>(std::chrono::seconds(std::min(seconds, kMaxSeconds)));
}

}  // namespace

RecordingPreparation::RecordingPreparation(RecordingState& state) : state_(state) {}

void RecordingPreparation::countdownDelay(std::stop_token stop) {
  if (state_.isCountdownSkipped.load()) {
    Logger::info("Countdown skipped.");
    return;
  }
  const auto wait = countdownWait(state_.userDefaults.integerForKey(kCountdownSecondsKey));
  if (!Task<>::sleep(wait, stop)) Logger::info("Countdown was cancelled.");
}

void RecordingPreparation::skipCountdown() {
  state_.isCountdownSkipped = true;
  if (state_.countdownTask) state_.countdownTask->cancel();
  Logger::info("Countdown skipped, proceeding to start recording.");
}

void RecordingPreparation::cancelRecordingOnCountdown() {
  state_.isCountdownCancelled = true;
  if (state_.countdownTask) state_.countdownTask->cancel();
  Logger::info("Recording cancelled on countdown.");
}

}  // namespace quendix
