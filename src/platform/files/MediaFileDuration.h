#pragma once

#include <filesystem>
#include <memory>

namespace quendix {

// How long a recorded media file plays, as its container says.
//
//   double seconds = durations->durationSeconds(video);
//
// A fragmented MP4 left by a crash reports what its complete fragments hold.
// Thread-safe; blocks on the disk.
class MediaFileDuration {
 public:
  virtual ~MediaFileDuration() = default;

  // The duration in seconds; NaN when the container tells none. Throws
  // quendix::Error when the file cannot be opened or read as media.
  virtual double durationSeconds(const std::filesystem::path& file) const = 0;
};

}  // namespace quendix
