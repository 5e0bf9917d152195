#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/video_writer/AssetWriterInput.h"
#include "platform/video_writer/AssetWriterStatus.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

namespace quendix {

// Writes timed samples of one or more inputs into one media file.
//
// Order of use: add inputs -> startWriting -> startSession(at:) -> append
// samples through the inputs -> (endSession(at:)) -> finishWriting; or
// cancelWriting at any point. Samples are placed on the file's time line
// relative to the session's start time.
//
// Guarantees of the program's writers (the file may be uploaded while it
// grows):
//  - the file is a fragmented MPEG-4 whose movie box comes first and holds no
//    samples; each fragment is written once, when it is complete, at the
//    fragment interval;
//  - bytes once written are never rewritten, so a copy taken at any moment,
//    or the file left by a crash, plays up to its last complete fragment.
//
// Threads: every member may be called from any thread, but calls that change
// the writer (add, start, session, finish, cancel) must not race each other;
// the recorder makes them all on its writer queue. `status` and `error` may
// be read from anywhere at any time. The completion of `finishWriting` runs
// on a thread of the writer's own.
class AssetWriter {
 public:
  enum class FileType { mpeg4 };

  virtual ~AssetWriter() = default;

  virtual const std::filesystem::path& outputURL() const = 0;
  virtual AssetWriterStatus status() const = 0;
  // Set when the status is failed.
  virtual std::optional<MediaError> error() const = 0;

  // Container options, set before startWriting. The program always writes
  // fragments and never optimises for network use (that would rewrite the
  // file at the end), so `setShouldOptimizeForNetworkUse(true)` is refused
  // by `startWriting`.
  virtual void setShouldOptimizeForNetworkUse(bool value) = 0;
  virtual void setMovieFragmentInterval(MediaTime interval) = 0;

  virtual bool canAdd(const AssetWriterInput& input) const = 0;
  // Precondition: canAdd(*input).
  virtual void add(std::shared_ptr<AssetWriterInput> input) = 0;

  // Opens the file and the encoders; false with status failed and an error
  // when that fails.
  virtual bool startWriting() = 0;
  virtual void startSession(MediaTime sourceTime) = 0;
  // The last sample lasts until this time.
  virtual void endSession(MediaTime sourceTime) = 0;
  // Encodes what is pending, closes the file and sets completed (or failed);
  // then calls `completion` once.
  virtual void finishWriting(std::function<void()> completion) = 0;
  // Stops at once, drops what is pending and removes the file.
  virtual void cancelWriting() = 0;
  // The recording is paused: no time passes on the file's time line, so a
  // writer that fills still stretches by itself must not fill this one. At
  // the resume, `cut` is the span the caller moves the later samples' times
  // back by, when it does.
  virtual void setPaused(bool paused, std::optional<MediaTime> cut = std::nullopt) {
    (void)paused;
    (void)cut;
  }
};

// Makes a writer for a new file; throws MediaError when the file cannot be
// made. The recorder is given one at wiring time.
using AssetWriterFactory = std::function<std::shared_ptr<AssetWriter>(
    const std::filesystem::path& outputURL, AssetWriter::FileType fileType)>;

}  // namespace quendix
