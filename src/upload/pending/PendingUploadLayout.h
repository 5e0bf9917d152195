#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendix {

// Where and under which names a kept recording lives on disk:
//
//   $XDG_DATA_HOME/com.quendix.recorder/PendingUploads/   (root, 0700)
//     <entry folder>/                                     (0700)
//       manifest.json          written last, atomically
//       video.<ext>            copy of the main video
//       raw-events.json        the raw interaction events
//       spoken-audio.<ext>, microphone-audio.<ext>, system-audio.<ext>,
//       ai-inference.<ext>, camera.<ext>   when the recording had them
//
// The manifest stores file names, never paths; the folder name is never
// parsed back into a recording id. Pure functions; thread-safe.
struct PendingUploadLayout {
  static constexpr std::string_view kRootFolderName = "PendingUploads";
  static constexpr std::string_view kManifestFileName = "manifest.json";
  static constexpr std::string_view kRawEventsFileName = "raw-events.json";

  static constexpr std::string_view kVideoBaseName = "video";
  static constexpr std::string_view kSpokenAudioBaseName = "spoken-audio";
  static constexpr std::string_view kMicrophoneAudioBaseName = "microphone-audio";
  static constexpr std::string_view kSystemAudioBaseName = "system-audio";
  static constexpr std::string_view kAiInferenceBaseName = "ai-inference";
  static constexpr std::string_view kCameraBaseName = "camera";

  // The folder name of a recording id: every "/" becomes "_", then every
  // ".." becomes "_" (left to right, no overlaps), so "a..b" is kept in
  // "a_b". Nothing when the id may not name a folder: the id guard refuses
  // it ("", ".", "..", anything beyond letters, digits, '-', '_' and '.'),
  // or its folder would be hidden (a leading "."), which would keep the copy
  // out of every listing and every clean-up.
  static std::optional<std::string> entryFolderName(std::string_view recordingId);

  // `baseName` followed by "." and the source's extension when it has one:
  // ("video", "/tmp/x/video-2.mp4") -> "video.mp4"; ("video", "/tmp/x/raw")
  // -> "video".
  static std::string keptFileName(std::string_view baseName, const std::filesystem::path& source);

  // The program's root: $XDG_DATA_HOME/com.quendix.recorder/PendingUploads,
  // not created; nothing when the user has no data folder.
  static std::optional<std::filesystem::path> defaultRootDirectory();
};

}  // namespace quendix
