#pragma once

#include <filesystem>
#include <string>

#include "recording_files/RecordingSessionMarker.h"

namespace quendix {

// What the temporary-folder sweeps ask of the pending-upload store, which
// keeps a local copy of every unfinished upload. The store implements it.
// Both calls may run on TempFileManager's queue and may block on the
// store's own queue; they never call back into TempFileManager.
class PendingUploadRecovery {
 public:
  virtual ~PendingUploadRecovery() = default;

  // True when the store holds a local copy of `recordingId` (its manifest
  // exists); false when not, or when the store's folder cannot be found or
  // examined. Touches nothing.
  virtual bool hasLocalCopy(const std::string& recordingId) = 0;

  // Turns the folder of an interrupted recording into a pending upload
  // marked as recovered after a crash. True when the recording is safe in
  // the store, or there is nothing worth keeping: the caller may then delete
  // the folder. False when the store could not write its entry: the folder
  // must stay, and the store offers the recording from it.
  virtual bool recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                           const std::filesystem::path& directory) = 0;
};

}  // namespace quendix
