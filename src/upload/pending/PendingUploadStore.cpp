#include "upload/pending/PendingUploadStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "events/EventJson.h"
#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "logging/Logger.h"
#include "recording_files/OwnFolderItems.h"

namespace quendix {

namespace {

constexpr std::string_view kLogPrefix = "PendingUploadStore: ";

std::string logLine(std::string_view text) {
  return std::string(kLogPrefix) + std::string(text);
}

void removeAllIgnoringErrors(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Removes an entry folder so that it stops being an entry at once: the
// manifest goes first, in one step, and only then the rest. A removal cut
// short (the process killed, a file that resists) leaves a folder without
// manifest, which nobody takes for a copy and the purge clears later, never
// a manifest that names files already gone.
// Something planted in the folder's place (a link, a file) is removed
// itself; nothing is ever removed through it.
void removeEntryFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (own_folder::isRealFolder(folder)) {
    own_folder::removeFile(folder, PendingUploadLayout::kManifestFileName);
    std::filesystem::remove_all(folder, ignored);
  } else {
    std::filesystem::remove(folder, ignored);
  }
}

bool isLink(const std::filesystem::path& item) {
  std::error_code ignored;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(item, ignored));
}

// A regular file of the temporary folder, itself and not through a link,
// holding at least one byte.
bool isNonEmptyRegularFile(const std::filesystem::path& item) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(item, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  const auto size = std::filesystem::file_size(item, error);
  return !error && size > 0;
}

bool isHidden(const std::filesystem::path& item) {
  return item.filename().string().starts_with(".");
}

// A JSON value that a strict serialiser refuses: NaN and infinities have no
// JSON form (the lenient writer would turn them into null and so change the
// parameters without a word).
bool holdsNonFiniteNumber(const json::Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& child : value) {
      if (holdsNonFiniteNumber(child)) return true;
    }
  }
  return false;
}

// The compact JSON bytes of the parameters, or nothing when there are none
// or they cannot be serialised: neither is a failure of the entry.
std::optional<std::vector<std::uint8_t>> serialiseExtraParameters(
    const std::optional<json::Json::object_t>& parameters) {
  if (!parameters || parameters->empty()) return std::nullopt;
  const json::Json object(*parameters);
  if (holdsNonFiniteNumber(object)) return std::nullopt;
  try {
    const std::string text = json::dumpCompact(object);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string describe(const std::exception& error) {
  if (const auto* known = dynamic_cast<const Error*>(&error)) return known->errorDescription();
  return error.what();
}

}  // namespace

PendingUploadStore::PendingUploadStore(Environment environment)
    : environment_(std::move(environment)),
      files_(environment_.files.get()),
      instances_(environment_.instances.get()) {}

PendingUploadStore::~PendingUploadStore() {
  queue_.sync([] {});
}

std::optional<std::filesystem::path> PendingUploadStore::rootDirectory() const {
  if (!environment_.rootDirectory) return std::nullopt;
  try {
    return environment_.rootDirectory();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::filesystem::path> PendingUploadStore::entryDirectory(
    std::string_view recordingId) const {
  const auto root = rootDirectory();
  if (!root) return std::nullopt;
  const auto name = PendingUploadLayout::entryFolderName(recordingId);
  if (!name) return std::nullopt;
  return *root / *name;
}

PendingUploadStore::ManifestLookup PendingUploadStore::lookUpManifest(
    const std::filesystem::path& entryFolder) {
  // A folder that is a link or a plain file holds no manifest; a manifest
  // that is a link, a FIFO, a device or too large is there but unreadable.
  const auto file = own_folder::readSmallFile(entryFolder, PendingUploadLayout::kManifestFileName,
                                              kMaxManifestBytes);
  switch (file.status) {
    case own_folder::ReadStatus::absent:
      return {ManifestPresence::absent, std::nullopt};
    case own_folder::ReadStatus::unknown:
      return {ManifestPresence::unknown, std::nullopt};
    case own_folder::ReadStatus::refused:
      return {ManifestPresence::unreadable, std::nullopt};
    case own_folder::ReadStatus::read:
      break;
  }
  auto manifest = Manifest::decode(file.bytes);
  if (!manifest) return {ManifestPresence::unreadable, std::nullopt};
  return {ManifestPresence::readable, std::move(manifest)};
}

bool PendingUploadStore::hasLocalCopy(const std::string& recordingId) {
  const auto folder = entryDirectory(recordingId);
  if (!folder) return false;
  // Only a manifest file we can see is a copy: the temporary files are
  // deleted on this answer, so doubt must keep them.
  return own_folder::examine(*folder, PendingUploadLayout::kManifestFileName) ==
         own_folder::ItemKind::regularFile;
}

std::vector<PendingUploadStore::Entry> PendingUploadStore::allEntries() const {
  std::vector<Entry> entries;
  const auto root = rootDirectory();
  if (!root) return entries;
  std::error_code error;
  std::filesystem::directory_iterator it(*root, error);
  if (error) return entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return {};
    const std::filesystem::path item = it->path();
    if (isHidden(item)) continue;
    auto lookup = lookUpManifest(item);
    if (lookup.presence != ManifestPresence::readable) continue;
    entries.push_back(Entry{std::move(*lookup.manifest), item});
  }
  {
    std::lock_guard hold(inPlaceLock_);
    for (const auto& [id, entry] : inPlace_) {
      const bool kept = std::any_of(entries.begin(), entries.end(), [&](const Entry& other) {
        return other.manifest.recordingId == id;
      });
      if (!kept) entries.push_back(entry);
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.manifest.createdAt < b.manifest.createdAt;
  });
  return entries;
}

void PendingUploadStore::cloneOrCopyItem(const std::filesystem::path& source,
                                         const std::filesystem::path& destination) {
  removeAllIgnoringErrors(destination);
  // Every file kept is a finished recording's: its writers have closed it
  // and nobody opens it for writing again, so a hard link, where there are
  // no clones, is as safe as a copy and takes no time whatever its length.
  files_->cloneOrCopyFile(source, destination, LocalFileSystem::SourceState::finished);
}

std::optional<std::string> PendingUploadStore::keepFile(
    const std::optional<std::filesystem::path>& source, std::string_view baseName,
    const std::filesystem::path& folder) {
  std::error_code error;
  if (!source || !std::filesystem::exists(*source, error)) return std::nullopt;
  std::string name = PendingUploadLayout::keptFileName(baseName, *source);
  cloneOrCopyItem(*source, folder / name);
  // On disk before the manifest that names it: after a power cut a manifest
  // must never point at a half-written copy. A linked copy is the
  // recording's own file: this flushes what its writer left in memory.
  if (!own_folder::syncFile(folder / name)) {
    throw Error("Could not flush the copy " + name + " to disk.");
  }
  return name;
}

bool PendingUploadStore::writeEntry(const EntryContent& content) {
  QUENDIX_DCHECK_ON_QUEUE(queue_);
  const auto root = rootDirectory();
  if (!root) return false;
  const auto name = PendingUploadLayout::entryFolderName(content.recordingId);
  if (!name) {
    // The id is not written into the line: it is exactly what may not be
    // trusted; the guard's text quotes a safe prefix of it.
    Logger::error(logLine("could not keep a local copy: " +
                          UnsafeIdError("recording id", content.recordingId).errorDescription()));
    return false;
  }
  const std::filesystem::path folder = *root / *name;
  const auto started = Clock::current().now();

  // A copy whose manifest cannot be read may be all that is left of a
  // recording: it is never written over.
  const auto existing = lookUpManifest(folder);
  if (existing.presence == ManifestPresence::unreadable ||
      existing.presence == ManifestPresence::unknown) {
    Logger::error(logLine("could not keep a local copy of " + content.recordingId +
                          ": a local copy whose manifest cannot be read is in the way; it is "
                          "left as it is"));
    return false;
  }

  try {
    removeEntryFolder(folder);
    files::createDirectories(folder, 0700);

    Manifest manifest;
    manifest.version = Manifest::kCurrentVersion;
    const auto video = keepFile(content.videoUrl, PendingUploadLayout::kVideoBaseName, folder);
    if (!video) throw Error("Main video file is missing");
    manifest.videoFile = *video;

    files::atomicWrite(folder / PendingUploadLayout::kRawEventsFileName,
                       events::encodeEvents(content.rawEvents));

    manifest.spokenAudioFile =
        keepFile(content.spokenAudioUrl, PendingUploadLayout::kSpokenAudioBaseName, folder);
    manifest.microphoneAudioFile =
        keepFile(content.microphoneAudioUrl, PendingUploadLayout::kMicrophoneAudioBaseName, folder);
    manifest.systemAudioFile =
        keepFile(content.systemAudioUrl, PendingUploadLayout::kSystemAudioBaseName, folder);
    manifest.aiInferenceVideoFile =
        keepFile(content.aiInferenceVideoUrl, PendingUploadLayout::kAiInferenceBaseName, folder);
    manifest.cameraVideoFile =
        keepFile(content.cameraVideoUrl, PendingUploadLayout::kCameraBaseName, folder);

    manifest.recordingId = content.recordingId;
    manifest.teamId = content.teamId;
    manifest.userId = content.userId;
    manifest.createdAt = content.createdAt;
    manifest.rawEventsFile = std::string(PendingUploadLayout::kRawEventsFileName);
    manifest.viewport = content.viewport;
    manifest.microphoneWasEnabled = content.microphoneWasEnabled;
    if (content.recoveredAfterCrash) manifest.recoveredAfterCrash = true;
    manifest.microphoneOffsetSeconds = content.microphoneOffsetSeconds;
    manifest.awaitingDecisionReason = content.awaitingDecisionReason;
    manifest.extraCompleteParametersJSON =
        serialiseExtraParameters(content.extraCompleteParameters);

    files::atomicWrite(folder / PendingUploadLayout::kManifestFileName, manifest.encode());
  } catch (const std::exception& error) {
    Logger::error(
        logLine("could not keep a local copy of " + content.recordingId + ": " + describe(error)));
    removeEntryFolder(folder);
    return false;
  }

  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - started);
  Logger::info(logLine("kept a local copy of " + content.recordingId + " in " +
                       std::to_string(elapsed.count()) + " ms"));
  return true;
}

void PendingUploadStore::rewriteManifest(const std::string& recordingId,
                                         const std::function<void(Manifest&)>& change) {
  QUENDIX_DCHECK_ON_QUEUE(queue_);
  const auto folder = entryDirectory(recordingId);
  if (!folder) return;
  auto lookup = lookUpManifest(*folder);
  if (lookup.presence != ManifestPresence::readable) return;
  change(*lookup.manifest);
  try {
    files::atomicWrite(*folder / PendingUploadLayout::kManifestFileName, lookup.manifest->encode());
  } catch (const std::exception&) {
    // The old manifest stays as it was.
  }
}

void PendingUploadStore::setAwaitingDecisionReason(const std::optional<std::string>& reason,
                                                   const std::string& recordingId) {
  queue_.sync([&] {
    rewriteManifest(recordingId, [&](Manifest& m) { m.awaitingDecisionReason = reason; });
  });
}

void PendingUploadStore::setLastError(const std::string& error, const std::string& recordingId) {
  {
    std::lock_guard hold(inPlaceLock_);
    if (const auto it = inPlace_.find(recordingId); it != inPlace_.end())
      it->second.manifest.lastError = error;
  }
  queue_.async([this, error, recordingId] {
    rewriteManifest(recordingId, [&](Manifest& m) { m.lastError = error; });
  });
}

void PendingUploadStore::remove(const std::string& recordingId) {
  queue_.async([this, recordingId] { removeEntry(recordingId); });
}

void PendingUploadStore::removeEntry(const std::string& recordingId) {
  QUENDIX_DCHECK_ON_QUEUE(queue_);
  const auto folder = entryDirectory(recordingId);
  if (!folder) return;
  std::optional<std::filesystem::path> inPlace;
  {
    std::lock_guard hold(inPlaceLock_);
    if (const auto it = inPlace_.find(recordingId); it != inPlace_.end()) {
      inPlace = it->second.directory;
      inPlace_.erase(it);
    }
  }
  if (inPlace) {
    // Uploaded or deleted: left there, the next launch would offer it again.
    std::error_code ignored;
    if (own_folder::isRealFolder(*inPlace)) std::filesystem::remove_all(*inPlace, ignored);
    Logger::info(logLine("removed " + recordingId + " from " + inPlace->string()));
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(*folder, error))) return;
  removeEntryFolder(*folder);
  Logger::info(logLine("removed local copy of " + recordingId));
}

void PendingUploadStore::purgeExpired() {
  if (instances_->isAnotherInstanceRunning()) {
    Logger::info(logLine("another Quendix is running; leaving local copies to it"));
    return;
  }
  queue_.sync([this] { purgeOnQueue(); });
}

void PendingUploadStore::purgeOnQueue() {
  QUENDIX_DCHECK_ON_QUEUE(queue_);
  const auto root = rootDirectory();
  if (!root) return;
  std::error_code error;
  std::filesystem::directory_iterator it(*root, error);
  if (error) return;
  std::vector<std::filesystem::path> items;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return;
    // A link is nobody's kept recording: it is neither followed nor removed.
    if (!isHidden(it->path()) && !isLink(it->path())) items.push_back(it->path());
  }

  const Date now = Clock::current().wallNow();
  for (const auto& item : items) {
    const auto lookup = lookUpManifest(item);
    const std::string name =
        lookup.manifest ? lookup.manifest->recordingId : item.filename().string();
    if (lookup.presence == ManifestPresence::unreadable ||
        lookup.presence == ManifestPresence::unknown) {
      // Maybe written by a newer version, maybe damaged: either way it may
      // be the only copy of a recording, and only the user may delete it.
      Logger::warning(logLine("kept " + name + ": its manifest cannot be read"));
      continue;
    }
    const auto folderDate = files_->creationDate(item);
    const std::optional<Date> date = lookup.manifest ? lookup.manifest->createdAt : folderDate;
    if (date && now - *date > kMaxEntryAge) {
      removeEntryFolder(item);
      Logger::info(logLine("deleted local copy of " + name + ", more than " +
                           std::to_string(kMaxEntryAgeDays) + " days old"));
      continue;
    }
    if (!lookup.manifest && folderDate && *folderDate < now - kIncompleteEntryGrace) {
      removeAllIgnoringErrors(item);
      Logger::info(logLine("deleted incomplete local copy " + name));
    } else if (!lookup.manifest) {
      // The launch sweep has rebuilt every copy whose recording it still
      // had; what is left is a write cut short with nothing to rebuild it
      // from.
      Logger::warning(logLine("local copy " + name +
                              " has no manifest: a write was cut short; it is deleted once an "
                              "hour old"));
    }
  }
}

bool PendingUploadStore::recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                                     const std::filesystem::path& directory) {
  if (const auto folder = entryDirectory(marker.recordingId)) {
    switch (lookUpManifest(*folder).presence) {
      case ManifestPresence::readable:
        return true;  // a copy is there; its files stay whatever the manifest holds
      case ManifestPresence::unreadable:
      case ManifestPresence::unknown:
        // The copy may be damaged or not ours to read: the temporary folder
        // may be the only good one, so it stays.
        return false;
      case ManifestPresence::absent:
        break;
    }
  }

  const auto newest = newestRecordedVideo(directory);
  if (!newest) {
    Logger::warning(logLine("interrupted recording " + marker.recordingId +
                            " has no video — nothing to recover"));
    return true;
  }

  auto nonEmpty = [&](std::string_view name) -> std::optional<std::filesystem::path> {
    const std::filesystem::path path = directory / name;
    if (!isNonEmptyRegularFile(path)) return std::nullopt;
    return path;
  };

  EntryContent content;
  content.recordingId = marker.recordingId;
  content.teamId = marker.teamId;
  content.userId = marker.userId;
  content.createdAt = marker.createdAt;
  content.videoUrl = *newest;
  content.aiInferenceVideoUrl = nonEmpty("ai-inference-video.mp4");
  content.cameraVideoUrl = nonEmpty("camera-video.mp4");
  content.viewport = marker.viewport;
  content.microphoneWasEnabled = false;
  content.recoveredAfterCrash = true;
  bool written = false;
  queue_.sync([&] { written = writeEntry(content); });
  if (!written) offerInPlace(content, directory);
  return written;
}

void PendingUploadStore::offerInPlace(const EntryContent& content,
                                      const std::filesystem::path& directory) {
  auto name = [](const std::optional<std::filesystem::path>& file) -> std::optional<std::string> {
    if (!file) return std::nullopt;
    return file->filename().string();
  };
  Manifest manifest;
  manifest.recordingId = content.recordingId;
  manifest.teamId = content.teamId;
  manifest.userId = content.userId;
  manifest.createdAt = content.createdAt;
  manifest.videoFile = content.videoUrl.filename().string();
  manifest.aiInferenceVideoFile = name(content.aiInferenceVideoUrl);
  manifest.cameraVideoFile = name(content.cameraVideoUrl);
  // A killed recording left no raw events to read back.
  manifest.rawEventsFile.clear();
  manifest.viewport = content.viewport;
  manifest.recoveredAfterCrash = true;
  manifest.lastError =
      "Could not keep a local copy (is the disk full?). The recording is in " + directory.string();
  Logger::warning(logLine("could not keep a local copy of " + content.recordingId +
                          "; it is offered from " + directory.string() +
                          " until it is uploaded or deleted"));
  std::lock_guard hold(inPlaceLock_);
  inPlace_[content.recordingId] = Entry{std::move(manifest), directory};
}

std::optional<std::filesystem::path> PendingUploadStore::newestRecordedVideo(
    const std::filesystem::path& directory) {
  struct Candidate {
    std::filesystem::path path;
    std::filesystem::file_time_type modified = std::filesystem::file_time_type::min();
  };
  std::optional<Candidate> newest;
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error);
  if (!error) {
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
      if (error) break;
      const std::filesystem::path item = it->path();
      const std::string fileName = item.filename().string();
      if (!fileName.starts_with("video") || item.extension() != ".mp4") continue;
      if (!isNonEmptyRegularFile(item)) continue;
      std::error_code dateError;
      auto modified = std::filesystem::last_write_time(item, dateError);
      if (dateError) modified = std::filesystem::file_time_type::min();
      // Strictly later only: among equal dates the first listed stays.
      if (!newest || modified > newest->modified) newest = Candidate{item, modified};
    }
  }
  if (!newest) return std::nullopt;
  return newest->path;
}

PendingUploadStore::ActiveUploadState PendingUploadStore::activeUploadState() const {
  std::lock_guard lock(stateLock_);
  return activeUploadState_;
}

void PendingUploadStore::setActiveUploadState(ActiveUploadState state) {
  std::lock_guard lock(stateLock_);
  activeUploadState_ = state;
}

void PendingUploadStore::waitForPendingWork() {
  queue_.sync([] {});
}

}  // namespace quendix
