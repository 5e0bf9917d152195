#pragma once

#include <filesystem>

namespace quendix {

// The two microphone tracks of a finished recording, both present and not
// empty on disk when the file manager made the record.
struct AudioRecordingURLs {
  std::filesystem::path spokenURL;      // 16 kHz mono AAC
  std::filesystem::path microphoneURL;  // 48 kHz stereo AAC

  bool operator==(const AudioRecordingURLs&) const = default;
};

}  // namespace quendix
