#include "upload/pending/LaunchRecovery.h"

#include <utility>

#include "api/APIError.h"
#include "foundation/Error.h"
#include "logging/Logger.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix {

LaunchRecovery::LaunchRecovery(Ports ports) : ports_(std::move(ports)) {}

bool LaunchRecovery::hasLocalCopy(const std::string& recordingId) {
  return ports_.store.get()->hasLocalCopy(recordingId);
}

bool LaunchRecovery::recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                                 const std::filesystem::path& directory) {
  if (!ports_.store.get()->hasLocalCopy(marker.recordingId) &&
      !PendingUploadStore::newestRecordedVideo(directory)) {
    Logger::warning("Recording " + marker.recordingId +
                    " never began capturing — cancelling it on the service");
    std::lock_guard hold(lock_);
    uncaptured_.push_back(marker);
    return false;
  }
  return ports_.store.get()->recoverInterruptedRecording(marker, directory);
}

void LaunchRecovery::cancelUncapturedRecordings() {
  std::vector<RecordingSessionMarker> markers;
  {
    std::lock_guard hold(lock_);
    markers.swap(uncaptured_);
  }
  for (const auto& marker : markers) {
    try {
      ports_.cancelOnService(marker.teamId, marker.recordingId);
      Logger::info("Cancelled recording " + marker.recordingId +
                   " of a session that ended before capturing");
    } catch (const APIError& error) {
      // Refused for good (gone, another account's, not allowed): asking
      // again at every launch would change nothing.
      if (error.isRetryable() || error.kind() == APIError::Kind::authenticationError) {
        Logger::warning("Could not cancel recording " + marker.recordingId +
                        " yet; the next launch tries again: " + error.debugDescription());
        continue;
      }
      Logger::warning("The service refused to cancel recording " + marker.recordingId + ": " +
                      error.debugDescription());
    } catch (...) {
      Logger::warning(
          "Could not cancel recording " + marker.recordingId +
          " yet; the next launch tries again: " + localizedDescription(std::current_exception()));
      continue;
    }
    ports_.removeFolder(marker.recordingId);
  }
}

}  // namespace quendix
