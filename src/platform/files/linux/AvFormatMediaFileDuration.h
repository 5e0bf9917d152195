#pragma once

#include "platform/files/MediaFileDuration.h"

namespace quendix {

// MediaFileDuration through libavformat: the longest stream's duration as
// the container's index tells it on opening; for a container without one,
// the duration found by probing the streams.
class AvFormatMediaFileDuration final : public MediaFileDuration {
 public:
  double durationSeconds(const std::filesystem::path& file) const override;
};

}  // namespace quendix
