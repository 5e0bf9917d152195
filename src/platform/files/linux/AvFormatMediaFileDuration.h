#pragma once

#include "platform/files/MediaFileDuration.h"

namespace quendix {

// MediaFileDuration through libavformat: the container's duration, or else
// the longest stream's, after the stream information has been probed.
class AvFormatMediaFileDuration final : public MediaFileDuration {
 public:
  double durationSeconds(const std::filesystem::path& file) const override;
};

}  // namespace quendix
