#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "capture/audio/AudioRecordingURLs.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioStreamFormat.h"

namespace quendix {

class TempFileManager;
class UserDefaults;

// The two AAC files a microphone recorder writes every captured slice to at
// once: "<prefix>-spoken.m4a" (16 kHz mono, 24 kbit/s) and
// "<prefix>-microphone.m4a" (48 kHz stereo, 256 kbit/s), AAC-LC, in the
// temporary folder of the recording named by the user default "recordingId".
// Both are fed the same packed 16-bit PCM client format; each file converts
// and encodes on its own thread.
//
// A file is complete on disk only once closed (`prepareForCompletion`,
// `disposeFiles`, destruction). Closing keeps the locations, so completion
// and salvage can still hand the tracks over; `deleteFiles` removes them.
//
//   AudioFileManager files(recordingId, writers, defaults, tempFiles);
//   files.createDualAudioFiles("audio", captureFormat);
//   files.writeAsync(frames, samples, bytes);  // from the capture callback
//   files.prepareForCompletion();
//   auto urls = files.companionURLsIfFilesExist();
//
// Threads: the recorder's queue, one call at a time. `writeAsync` runs on
// the capture thread without a lock. Precondition: the recorder stops or
// disposes the input unit before it closes or replaces the files.
class AudioFileManager {
 public:
  struct Track {
    const char* suffix;
    double sampleRate;
    std::uint32_t channels;
    std::uint32_t bitRate;
  };
  static constexpr Track kSpokenTrack{"-spoken", 16'000, 1, 24'000};
  static constexpr Track kMicrophoneTrack{"-microphone", 48'000, 2, 256'000};

  AudioFileManager(std::string directory, AudioFileWriterFactory& writers, UserDefaults& defaults,
                   TempFileManager& tempFiles);
  // Closes open files; they stay on disk.
  ~AudioFileManager();
  AudioFileManager(const AudioFileManager&) = delete;
  AudioFileManager& operator=(const AudioFileManager&) = delete;

  // Closes files still open, then opens a new pair for `asbd` (the capture
  // format). Returns the spoken and the microphone location. Throws
  // audioFileCreationFailed without a recording id, audioFileOpenFailed when
  // a file cannot be opened, and the temporary folder's error unchanged. The
  // locations change only when both files opened.
  std::pair<std::filesystem::path, std::filesystem::path> createDualAudioFiles(
      const std::string& filenamePrefix, const AudioStreamFormat& asbd);
  // Both tracks, when both files exist and are not empty.
  std::optional<AudioRecordingURLs> companionURLsIfFilesExist() const;
  void disposeFiles();
  // Closes both files and forgets their locations; they stay on disk.
  void forgetFiles();
  // Closes, removes both files and forgets their locations.
  void deleteFiles();
  // Closes both files for completion, keeping the locations.
  void prepareForCompletion();

  // Queues one slice for each open file; a failure of one file does not keep
  // the slice from the other. The first failure (spoken first), kInvalidFile
  // when no file is open, else 0. Capture thread; never blocks.
  AudioStatus writeAsync(std::uint32_t frames, const void* data, std::size_t size);

  // The packed 16-bit client format both files are fed with.
  static AudioStreamFormat clientFormat(const AudioStreamFormat& captureFormat);

  AudioFileWriter* spokenAudioFile() const { return spokenAudioFile_.get(); }
  AudioFileWriter* microphoneAudioFile() const { return microphoneAudioFile_.get(); }
  const std::optional<std::filesystem::path>& spokenAudioOutputURL() const {
    return spokenAudioOutputURL_;
  }
  const std::optional<std::filesystem::path>& microphoneAudioOutputURL() const {
    return microphoneAudioOutputURL_;
  }
  const std::string& directory() const { return directory_; }

 private:
  std::unique_ptr<AudioFileWriter> openOutputFile(const std::filesystem::path& url,
                                                  const AudioStreamFormat& clientFormat,
                                                  const Track& track);
  void disposeFile(std::unique_ptr<AudioFileWriter>& file);

  AudioFileWriterFactory& writers_;
  UserDefaults& defaults_;
  TempFileManager& tempFiles_;
  std::unique_ptr<AudioFileWriter> spokenAudioFile_;
  std::unique_ptr<AudioFileWriter> microphoneAudioFile_;
  std::optional<std::filesystem::path> spokenAudioOutputURL_;
  std::optional<std::filesystem::path> microphoneAudioOutputURL_;
  const std::string directory_;  // the recording id the recorder gave; not read
};

}  // namespace quendix
