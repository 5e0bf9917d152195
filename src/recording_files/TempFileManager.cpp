#include "recording_files/TempFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "logging/Logger.h"
#include "recording_files/OwnFolderItems.h"
#include "recording_files/PendingUploadRecovery.h"
#include "recording_files/ProcessExecutableLookup.h"

namespace fs = std::filesystem;

namespace quendix {
namespace {

bool hasFolderPrefix(const fs::path& path) {
  return path.filename().string().starts_with(TempFileManager::kFolderPrefix);
}

// Puts `bytes` at `path` whole or not at all, without waiting for the disk:
// what a killed process wrote stays in the kernel's cache and is found by
// the next launch, only a power cut loses it. False when it could not.
bool placeWithoutFlush(const fs::path& path, std::string_view bytes, mode_t mode) {
  std::string pattern =
      (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, mode) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(pattern.c_str(), path.c_str()) != 0) {
    ::unlink(pattern.c_str());
    return false;
  }
  return true;
}

}  // namespace

fs::path TempFileManager::defaultTemporaryDirectory() {
  return files::appCacheDir() / "tmp";
}

TempFileManager::TempFileManager(fs::path temporaryDirectory,
                                 std::shared_ptr<PendingUploadRecovery> store,
                                 const ProcessExecutableLookup& processes)
    : temporaryDirectory_(std::move(temporaryDirectory)),
      processes_(processes),
      store_(std::move(store)) {}

TempFileManager::~TempFileManager() {
  queue_.syncBarrier([] {});
}

void TempFileManager::setPendingUploadStore(std::shared_ptr<PendingUploadRecovery> store) {
  store_.set(std::move(store));
}

std::shared_ptr<PendingUploadRecovery> TempFileManager::store() const {
  return store_.get();
}

fs::path TempFileManager::recordingDirectory(std::string_view recordingId) const {
  return temporaryDirectory_ /
         (std::string(kFolderPrefix) + requireSafeId(recordingId, "recording id"));
}

void TempFileManager::makeFolder(const fs::path& folder) const {
  // The temporary directory itself is owner-only too, whoever made it.
  files::createDirectories(temporaryDirectory_, 0700);
  files::createDirectories(folder, 0700);
}

fs::path TempFileManager::createTempFile(std::string_view filename, std::string_view fileExtension,
                                         std::string_view recordingId) {
  const fs::path folder = recordingDirectory(recordingId);
  makeFolder(folder);
  fs::path location = folder / (std::string(filename) + "." + std::string(fileExtension));
  queue_.asyncBarrier([this, location] { tempFileURLs_.insert(location); });
  Logger::info("Created temporary file path: " + location.string());
  return location;
}

void TempFileManager::writeSessionMarker(const RecordingSessionMarker& marker) {
  try {
    const fs::path folder = recordingDirectory(marker.recordingId);
    makeFolder(folder);
    // A marker that names no process is this one's.
    RecordingSessionMarker written = marker;
    if (!written.processId) written.processId = processes_.currentProcessId();
    const std::string bytes = written.encode();
    // The service's recording is open from its answer on: a kill while the
    // marker waits for the disk (milliseconds) must already leave it for
    // the next launch to cancel. Then it is written again, durably.
    placeWithoutFlush(folder / kMarkerFileName, bytes, 0600);
    files::atomicWrite(folder / kMarkerFileName, bytes, 0600);
  } catch (const Error& error) {
    Logger::error("Failed to write recording session marker: " + error.errorDescription());
  } catch (const std::exception& error) {
    Logger::error(std::string("Failed to write recording session marker: ") + error.what());
  }
}

void TempFileManager::cleanupTempFiles(std::string_view recordingId) {
  queue_.asyncBarrier([this, id = std::string(recordingId)] { cleanupTempFilesForRecording(id); });
}

void TempFileManager::removeRecordingDirectory(std::string_view recordingId) {
  if (!isSafeId(recordingId)) {
    Logger::error("Not removing a recording folder: " +
                  UnsafeIdError("recording id", recordingId).errorDescription());
    return;
  }
  queue_.asyncBarrier([this, folder = recordingDirectory(recordingId)] {
    std::erase_if(tempFileURLs_,
                  [&](const fs::path& location) { return location.parent_path() == folder; });
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  });
}

void TempFileManager::recoverOrRemoveRecordingTempDirectories() {
  queue_.syncBarrier([this] { recoverOrRemove(); });
}

void TempFileManager::applicationWillTerminate() {
  queue_.asyncBarrier([this] { cleanupAllTempFiles(); });
}

void TempFileManager::waitForPendingWork() {
  queue_.syncBarrier([] {});
}

std::set<fs::path> TempFileManager::trackedFiles() {
  std::set<fs::path> copy;
  queue_.syncBarrier([&] { copy = tempFileURLs_; });
  return copy;
}

// ---- Queue-only steps -----------------------------------------------------

void TempFileManager::removeTempFileFromFileSystem(const fs::path& location) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(location, error))) {
    if (!fs::remove(location, error) && error) {
      Logger::error("Failed to remove temporary file " + location.string() + ": " +
                    error.message());
      return;
    }
    Logger::info("Removed temporary file: " + location.string());
  }
  const fs::path folder = location.parent_path();
  if (hasFolderPrefix(folder)) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

void TempFileManager::cleanupTempFilesForRecording(const std::string& recordingId) {
  // Whole folder names only: "…-12" must not select "…-123".
  const std::string folderName = std::string(kFolderPrefix) + recordingId;
  std::vector<fs::path> selected;
  for (const fs::path& location : tempFileURLs_) {
    if (location.parent_path().filename() == folderName) selected.push_back(location);
  }
  for (const fs::path& location : selected) {
    tempFileURLs_.erase(location);
    removeTempFileFromFileSystem(location);
  }
  Logger::info("Cleaned up " + std::to_string(selected.size()) +
               " temporary files for recording: " + recordingId);
}

std::optional<TempFileManager::RecordingSessionMarker> TempFileManager::readMarker(
    const fs::path& folder) const {
  // Never through a link, never a FIFO or a huge file: the sweep must not
  // read someone else's file as ours or hang on it.
  const auto file = own_folder::readSmallFile(folder, kMarkerFileName, kMaxMarkerBytes);
  if (file.status != own_folder::ReadStatus::read) return std::nullopt;
  return RecordingSessionMarker::decode(file.bytes);
}

void TempFileManager::cleanupAllTempFiles() {
  Logger::info("Cleaning up all temporary files (" + std::to_string(tempFileURLs_.size()) +
               " files)");
  const auto pendingStore = store();
  const std::set<fs::path> tracked = tempFileURLs_;
  for (const fs::path& location : tracked) {
    const fs::path folder = location.parent_path();
    if (!hasFolderPrefix(folder)) {
      removeTempFileFromFileSystem(location);
      continue;
    }
    auto marker = readMarker(folder);
    if (!marker || (pendingStore && pendingStore->hasLocalCopy(marker->recordingId))) {
      removeTempFileFromFileSystem(location);
    }
  }
  tempFileURLs_.clear();
  cleanupRecordingTempDirectories();
}

void TempFileManager::cleanupRecordingTempDirectories() {
  std::error_code error;
  if (!fs::exists(temporaryDirectory_, error) && !error) return;  // nothing was ever made
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(temporaryDirectory_, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) {
    Logger::error("Failed to cleanup recording temp directories: " + error.message());
    return;
  }
  const auto pendingStore = store();
  for (const fs::path& entry : entries) {
    if (!hasFolderPrefix(entry)) continue;
    auto marker = readMarker(entry);
    if (marker && !(pendingStore && pendingStore->hasLocalCopy(marker->recordingId))) {
      Logger::warning("Keeping " + entry.filename().string() +
                      ": it never finished saving; the next launch recovers it");
      continue;
    }
    fs::remove_all(entry, error);
    if (error) {
      Logger::error("Failed to cleanup recording temp directories: " + error.message());
      return;
    }
    Logger::info("Removed Quendix recording temp directory: " + entry.string());
  }
}

bool TempFileManager::isAnotherRunningInstance(const RecordingSessionMarker& marker) const {
  if (!marker.processId || *marker.processId == processes_.currentProcessId()) return false;
  const auto theirs = processes_.executableOf(*marker.processId);
  const auto ours = processes_.executableOf(processes_.currentProcessId());
  if (!theirs || !ours) return false;
  // By prefix, so that the program after an update ("<path> (deleted)")
  // still counts as itself.
  return theirs->string().starts_with(ours->string());
}

void TempFileManager::recoverOrRemove() {
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(temporaryDirectory_, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) return;

  auto removeEntry = [](const fs::path& entry) {
    std::error_code removeError;
    fs::remove_all(entry, removeError);
    if (removeError) {
      Logger::error("Failed to remove recording temp directory: " + removeError.message());
    } else {
      Logger::info("Removed Quendix recording temp directory: " + entry.string());
    }
  };

  const auto pendingStore = store();
  for (const fs::path& entry : entries) {
    if (!hasFolderPrefix(entry)) continue;
    auto marker = readMarker(entry);
    if (!marker) {
      removeEntry(entry);
      continue;
    }
    if (isAnotherRunningInstance(*marker)) {
      Logger::warning("Leaving " + entry.filename().string() + ": another Quendix is recording it");
      continue;
    }
    const double age =
        std::chrono::duration<double>(Clock::current().wallNow() - marker->createdAt).count();
    if (age > static_cast<double>(kMaxRecoverableAgeSeconds)) {
      Logger::info("Deleting interrupted recording " + marker->recordingId +
                   ": more than 7 days old");
      removeEntry(entry);
      continue;
    }
    Logger::warning("Found recording " + marker->recordingId +
                    " from a session that ended unexpectedly — recovering it");
    if (pendingStore && pendingStore->recoverInterruptedRecording(*marker, entry)) {
      removeEntry(entry);
    }
  }
}

}  // namespace quendix
