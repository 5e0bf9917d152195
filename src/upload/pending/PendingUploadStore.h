#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/TrackedEventData.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Json.h"
#include "foundation/Required.h"
#include "platform/files/InstanceRegistry.h"
#include "platform/files/LocalFileSystem.h"
#include "recording_files/PendingUploadRecovery.h"
#include "recording_session/ViewportDimensions.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/PendingUploadLayout.h"
#include "upload/pending/PendingUploadManifest.h"

namespace quendix {

class RecordingUploadContext;

// Keeps a local copy of every recording whose upload has not finished, in
// the folders of PendingUploadLayout, until the upload has finished, the
// user has deleted it, or it has expired. Copies of media are clones where
// the file system can, else hard links to the recording's finished files
// (which therefore must never be written again in place: writers replace,
// never rewrite); the recording's temporary files are never moved or
// changed.
//
//   auto store = std::make_shared<PendingUploadStore>(environment);
//   if (store->preserve(context, video, spoken, microphone, std::nullopt)) ...
//   for (const auto& entry : store->allEntries()) ...
//   store->remove(recordingId);                    // after a finished upload
//
// Guarantees:
//  - The manifest is written last and atomically: whoever lists the root
//    sees an entry whole or not at all, even when the process is killed
//    while it writes.
//  - A folder whose manifest exists but cannot be read is never deleted or
//    replaced by the store on its own (the launch purge, a crash recovery
//    and `writeEntry` leave it); only `remove`, the user's explicit delete,
//    takes it away.
//  - Recording ids that may not name a folder (PendingUploadLayout) have no
//    copy: writes fail, lookups find nothing, removals do nothing.
//
// Threads: every write (`writeEntry`, both rewrites, `remove`), the purge
// and the recovery's write run one at a time, in submission order, on the
// serial queue "com.quendix.pendingUploads". `setAwaitingDecisionReason`,
// `purgeExpired`, `recoverInterruptedRecording` and `preserve` wait for
// their work there; they must not be called from a block of that queue,
// and (they block on the disk) not on the main thread: call them from a
// task. `allEntries`, `hasLocalCopy` and `rootDirectory` read the disk on
// the caller's thread without the queue. The active upload state and the
// recordings offered in place each have a lock of their own that guards
// nothing else.
class PendingUploadStore final : public PendingUploadRecovery {
 public:
  using Manifest = PendingUploadManifest;
  using Entry = PendingUploadEntry;
  using Date = std::chrono::system_clock::time_point;

  // The upload that runs, or last ran, in this process; memory only.
  enum class ActiveUploadState { none, uploading, failed };

  static constexpr std::string_view kQueueLabel = "com.quendix.pendingUploads";
  // Kept recordings older than this are deleted at launch; exactly this old
  // is kept. A week covers a holiday offline without letting forgotten
  // recordings fill the disk.
  static constexpr std::chrono::seconds kMaxEntryAge{604'800};
  // A folder without a manifest younger than this may still be being
  // written (by this or another copy); older, it is a leftover of a failed
  // or killed write.
  static constexpr std::chrono::seconds kIncompleteEntryGrace{3'600};
  // A manifest is a few kilobytes; a larger file (or one that never ends)
  // is not one and is not read.
  static constexpr std::size_t kMaxManifestBytes = 1 << 20;
  // The number of days named in the purge's log line.
  static constexpr int kMaxEntryAgeDays = 7;

  // Collaborators.
  struct Environment {
    // The root folder, asked on every use; nothing means no place for
    // copies (every operation then acts as if none existed).
    std::function<std::optional<std::filesystem::path>()> rootDirectory =
        PendingUploadLayout::defaultRootDirectory;
    // Copies the recordings' files and dates the leftovers.
    Required<std::shared_ptr<LocalFileSystem>> files;
    // The other running copies of the program, which may be writing here.
    Required<std::shared_ptr<InstanceRegistry>> instances;
  };

  // What `writeEntry` keeps.
  struct EntryContent {
    std::string recordingId;
    std::string teamId;
    std::optional<std::string> userId;
    Date createdAt;
    std::filesystem::path videoUrl;
    std::optional<std::filesystem::path> spokenAudioUrl;
    std::optional<std::filesystem::path> microphoneAudioUrl;
    std::optional<std::filesystem::path> systemAudioUrl;
    std::optional<std::filesystem::path> aiInferenceVideoUrl;
    std::optional<std::filesystem::path> cameraVideoUrl;
    std::vector<TrackedEventData> rawEvents;
    std::optional<ViewportDimensions> viewport;
    bool microphoneWasEnabled = false;
    std::optional<double> microphoneOffsetSeconds;
    bool recoveredAfterCrash = false;
    std::optional<std::string> awaitingDecisionReason;
    std::optional<json::Json::object_t> extraCompleteParameters;
  };

  explicit PendingUploadStore(Environment environment);
  // Waits for the queued work. Precondition: not on the queue.
  ~PendingUploadStore() override;
  PendingUploadStore(const PendingUploadStore&) = delete;
  PendingUploadStore& operator=(const PendingUploadStore&) = delete;

  // The root folder, or nothing; creates nothing. Any thread.
  std::optional<std::filesystem::path> rootDirectory() const;
  // The entry folder of `recordingId`, or nothing without a root or for an
  // id that may not name a folder. Creates nothing. Any thread.
  std::optional<std::filesystem::path> entryDirectory(std::string_view recordingId) const;

  // True when the entry folder of the id is a real folder (not a link)
  // holding a regular file "manifest.json" (it is not read). False when it
  // cannot be examined: the temporary files are deleted on a true. Any
  // thread.
  bool hasLocalCopy(const std::string& recordingId) override;
  // The upload job's name for the same question.
  bool hasEntry(const std::string& recordingId) { return hasLocalCopy(recordingId); }
  // Every readable entry, oldest `createdAt` first (listing order among
  // equal dates), with the recordings offered in place (below) that have no
  // entry of their own. Folders and files whose manifest is missing or
  // unreadable and hidden items are skipped. Any thread.
  std::vector<Entry> allEntries() const;

  // Keeps a local copy of the recording unless one exists. With a copy in
  // place only the reason is recorded (when one is given; an existing one
  // is never cleared here) and the files are left alone. Otherwise the
  // context's files and fields are written as a new entry. True when a copy
  // exists afterwards. Blocks the calling task until the queue has run the
  // work.
  bool preserve(const RecordingUploadContext& context, const std::filesystem::path& videoUrl,
                const std::optional<std::filesystem::path>& spokenAudioUrl,
                const std::optional<std::filesystem::path>& microphoneAudioUrl,
                const std::optional<std::string>& awaitingDecisionReason);

  // Replaces the entry of `content.recordingId` with a new one: folder,
  // copies, raw events, then the manifest. True when it was written; on
  // failure one error line, and the half-made folder is removed. Queue only.
  bool writeEntry(const EntryContent& content);

  // Rewrites `awaitingDecisionReason` of a kept manifest (absent removes
  // it); waits for the queue. Does nothing without a readable manifest.
  void setAwaitingDecisionReason(const std::optional<std::string>& reason,
                                 const std::string& recordingId);
  // Queues a rewrite of `lastError`; returns at once.
  void setLastError(const std::string& error, const std::string& recordingId);
  // Queues the deletion of the recording's folder, and of the temporary
  // folder it is offered from in place; returns at once. Logs the removal
  // when there was a folder.
  void remove(const std::string& recordingId);

  // The launch clean-up: unless another copy of the program runs, deletes
  // kept recordings whose `createdAt` is more than 7 days ago and folders
  // without a manifest created more than an hour ago (or, by their folder
  // date, more than 7 days ago). Folders whose manifest cannot be read are
  // kept. Waits for the queue.
  void purgeExpired();

  // Keeps the newest non-empty "video*.mp4" of an interrupted recording's
  // temporary folder (with "ai-inference-video.mp4" and "camera-video.mp4"
  // when they are not empty) as an entry marked recovered after a crash.
  // True when the caller may delete the temporary folder: the copy exists,
  // or there was no video worth keeping. False when the entry could not be
  // written (a full data disk), or a copy whose manifest cannot be read is
  // in the way; the temporary folder must then stay. A recording that could
  // not be written is offered in place instead: `allEntries` lists it with
  // the temporary folder as its directory (no raw events, its last error
  // saying where it is) until `remove`, which deletes that folder too, so
  // that it is uploaded from there or deleted by the user, never forgotten.
  // Waits for the queue.
  bool recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                   const std::filesystem::path& directory) override;
  // The newest non-empty regular "video*.mp4" of a recording's temporary
  // folder (by modification date), the one a recovery keeps; nothing when
  // the capture never wrote one. Any thread; touches nothing.
  static std::optional<std::filesystem::path> newestRecordedVideo(
      const std::filesystem::path& directory);

  ActiveUploadState activeUploadState() const;
  void setActiveUploadState(ActiveUploadState state);

  // Waits until the work queued before has run. Tests and shutdown.
  // Precondition: not on the queue.
  void waitForPendingWork();
  DispatchQueue& queue() { return queue_; }

 private:
  // What is at an entry's "manifest.json": nothing, a manifest that
  // decodes, a file that cannot be read or decoded, or no answer at all
  // (the folder cannot be examined).
  enum class ManifestPresence { absent, readable, unreadable, unknown };
  struct ManifestLookup {
    ManifestPresence presence = ManifestPresence::absent;
    std::optional<Manifest> manifest;
  };
  static ManifestLookup lookUpManifest(const std::filesystem::path& entryFolder);

  // Queue only.
  std::optional<std::string> keepFile(const std::optional<std::filesystem::path>& source,
                                      std::string_view baseName,
                                      const std::filesystem::path& folder);
  void cloneOrCopyItem(const std::filesystem::path& source,
                       const std::filesystem::path& destination);
  void rewriteManifest(const std::string& recordingId,
                       const std::function<void(Manifest&)>& change);
  void removeEntry(const std::string& recordingId);
  void purgeOnQueue();
  // Lists a recording whose copy failed from its temporary folder. Any
  // thread.
  void offerInPlace(const EntryContent& content, const std::filesystem::path& directory);

  const Environment environment_;
  const std::shared_ptr<LocalFileSystem> files_;
  const std::shared_ptr<InstanceRegistry> instances_;

  mutable std::mutex stateLock_;  // guards activeUploadState_ only
  ActiveUploadState activeUploadState_ = ActiveUploadState::none;

  // The recordings offered from their temporary folder, by id.
  mutable std::mutex inPlaceLock_;  // guards inPlace_ only
  std::map<std::string, Entry> inPlace_;

  // Last member: destroyed first, after the destructor has drained it.
  DispatchQueue queue_{std::string(kQueueLabel)};
};

}  // namespace quendix
