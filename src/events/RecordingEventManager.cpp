#include "events/RecordingEventManager.h"

#include <string>

#include "logging/Logger.h"

namespace quendix {

namespace {

// The manager's lines name it and the operation, whatever file or function
// the compiler would report.
constexpr const char* kLogFile = "RecordingEventManager";

void log(const std::string& message, const char* function) {
  Logger::shared().log(message, Logger::kInfoLevel, kLogFile, function);
}

}  // namespace

RecordingEventManager::RecordingEventManager(EventTracker& tracker) : tracker_(tracker) {}

void RecordingEventManager::prepareForNewRecording() {
  log("Preparing event tracking for new recording — hard session reset", "prepareForNewRecording");
  tracker_.clearSessionState("prepareForNewRecording");
}

void RecordingEventManager::pauseEventTracking(std::optional<double> pausedAtHostSeconds) {
  log("Pausing event tracking", "pauseEventTracking");
  tracker_.pause(pausedAtHostSeconds);
}

void RecordingEventManager::resumeEventTracking(std::optional<double> pausedSeconds) {
  log("Resuming event tracking", "resumeEventTracking");
  // The screen recorder may have ended this pause with the same span.
  if (pausedSeconds && !tracker_.isPaused()) return;
  tracker_.resume(pausedSeconds);
}

Task<std::vector<TrackedEventData>> RecordingEventManager::captureEventsData() {
  log("Capturing events data asynchronously", "captureEventsData");
  auto read = tracker_.getEventsDataAsync();
  return Task<std::vector<TrackedEventData>>::detached([read](std::stop_token) {
    std::vector<TrackedEventData> events = read.value();
    log("Async captured event data count: " + std::to_string(events.size()), "captureEventsData");
    return events;
  });
}

void RecordingEventManager::stopEventTracking() {
  log("Stopping event tracking", "stopEventTracking");
  tracker_.stopListening();
  log("Resetting event monitoring", "stopEventTracking");
  tracker_.forceResetEventMonitoring();
}

void RecordingEventManager::cancelEventTracking() {
  log("Cancelling event tracking", "cancelEventTracking");
  tracker_.stopListening();
  log("Resetting event monitoring after cancellation", "cancelEventTracking");
  tracker_.forceResetEventMonitoring();
}

}  // namespace quendix
