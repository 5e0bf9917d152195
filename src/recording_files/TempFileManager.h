#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/DispatchQueue.h"
#include "foundation/LockedValue.h"
#include "recording_files/RecordingSessionMarker.h"

namespace quendix {

class NotificationCenter;
class PendingUploadRecovery;
class ProcessExecutableLookup;

// Every recording keeps its working files in a folder of its own,
// <temporary directory>/Quendix-Recording-<recordingId>/ (0700), until it
// has been uploaded, stored as a local copy by the pending-upload store, or
// thrown away. The manager hands out file locations in that folder and
// remembers them, writes the folder's marker "session.json" (whose recording,
// which process), removes files and folders, and sweeps the folders at
// termination and at launch.
//
// The temporary directory is private to the user and on the same file
// system as the pending-upload store, so a local copy can be a clone:
// $XDG_CACHE_HOME/com.quendix.recorder/tmp/ (0700).
//
// Recording ids come from the service: they pass the id guard before they
// name a folder, and clean-up selects folders by their whole name, so
// cleaning recording "12" never touches recording "123".
//
// Threads: the set of handed-out locations is touched only by blocks on the
// queue "TempFileManager.queue" (concurrent, every block a barrier, so its
// blocks run one at a time in submission order: a clean-up submitted after
// a `createTempFile` always sees that location). Making folders, handing out
// locations and writing the marker run on the caller's thread. The
// clean-ups and the termination sweep are asynchronous; the launch sweep
// waits. Destroying the manager waits for its queued blocks.
class TempFileManager {
 public:
  using Date = std::chrono::system_clock::time_point;

  // The content of session.json (its own header, shared with the store).
  using RecordingSessionMarker = quendix::RecordingSessionMarker;

  static constexpr std::string_view kFolderPrefix = "Quendix-Recording-";
  static constexpr std::string_view kMarkerFileName = "session.json";
  // A marker is a few hundred bytes; anything larger is not one.
  static constexpr std::size_t kMaxMarkerBytes = 1 << 20;
  static constexpr std::string_view kQueueLabel = "TempFileManager.queue";
  // Posted by the application shell when it is about to quit; the program
  // runs the termination sweep on it.
  static constexpr std::string_view kWillTerminateNotification =
      "com.quendix.applicationWillTerminate";
  // A recording older than this (marker's createdAt to now) is not recovered.
  static constexpr std::int64_t kMaxRecoverableAgeSeconds = 604'800;  // 7 days

  // $XDG_CACHE_HOME/com.quendix.recorder/tmp
  static std::filesystem::path defaultTemporaryDirectory();

  // `store` may be null until the store is wired: it then holds no local
  // copy and recovers nothing, so no folder is given up. `processes` names
  // this process in the markers it writes and tells the folders of another
  // running copy; it outlives the manager.
  TempFileManager(std::filesystem::path temporaryDirectory,
                  std::shared_ptr<PendingUploadRecovery> store,
                  const ProcessExecutableLookup& processes);
  // Waits for the blocks already queued. Precondition: not on the queue.
  ~TempFileManager();
  TempFileManager(const TempFileManager&) = delete;
  TempFileManager& operator=(const TempFileManager&) = delete;

  void setPendingUploadStore(std::shared_ptr<PendingUploadRecovery> store);
  const std::filesystem::path& temporaryDirectory() const { return temporaryDirectory_; }

  // The folder of `recordingId`, not created. Throws UnsafeIdError ("recording
  // id") for an id the guard refuses.
  std::filesystem::path recordingDirectory(std::string_view recordingId) const;

  // <folder>/<filename>.<fileExtension>, the folder made (0700) and the
  // location remembered; the file itself is not touched. Throws
  // UnsafeIdError for a refused id and quendix::Error when the folder cannot
  // be made or secured. Any thread.
  std::filesystem::path createTempFile(std::string_view filename, std::string_view fileExtension,
                                       std::string_view recordingId);
  // Writes <folder>/session.json atomically, replacing an older one: first
  // without waiting for the disk, so that it is there for the next launch
  // within microseconds, then flushed to disk. Never throws: a failure is
  // logged and the recording goes on without a marker. Any thread.
  void writeSessionMarker(const RecordingSessionMarker& marker);
  // Removes the recording's remembered files and with the first of them its
  // whole folder. Returns at once; the work runs on the queue.
  void cleanupTempFiles(std::string_view recordingId);
  // Removes the recording's folder with everything in it and forgets its
  // locations. Returns at once.
  void removeRecordingDirectory(std::string_view recordingId);
  // The launch sweep: leaves folders another running instance records
  // into, deletes folders older than 7 days or without a readable marker,
  // hands the others to the pending-upload store and deletes those it took.
  // Runs as a barrier block and waits for it. Precondition: not on the
  // queue. Once at launch, before any recording can start.
  void recoverOrRemoveRecordingTempDirectories();
  // The termination sweep, submitted to the queue; returns at once.
  void applicationWillTerminate();

  // Waits until every block submitted before has run. Tests and shutdown.
  void waitForPendingWork();
  // The remembered locations (waits for the queue).
  std::set<std::filesystem::path> trackedFiles();

 private:
  std::shared_ptr<PendingUploadRecovery> store() const;
  void makeFolder(const std::filesystem::path& folder) const;

  // Queue only.
  void removeTempFileFromFileSystem(const std::filesystem::path& location);
  void cleanupTempFilesForRecording(const std::string& recordingId);
  void cleanupAllTempFiles();
  void cleanupRecordingTempDirectories();
  void recoverOrRemove();
  std::optional<RecordingSessionMarker> readMarker(const std::filesystem::path& folder) const;
  bool isAnotherRunningInstance(const RecordingSessionMarker& marker) const;

  const std::filesystem::path temporaryDirectory_;
  const ProcessExecutableLookup& processes_;
  LockedValue<std::shared_ptr<PendingUploadRecovery>> store_;
  std::set<std::filesystem::path> tempFileURLs_;  // queue only
  DispatchQueue queue_{std::string(kQueueLabel), DispatchQueue::Kind::concurrent};
};

}  // namespace quendix
