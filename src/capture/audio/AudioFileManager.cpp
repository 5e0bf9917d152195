#include "capture/audio/AudioFileManager.h"

#include <system_error>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioRecordingError.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"

namespace quendix {

AudioFileManager::AudioFileManager(std::string directory, AudioFileWriterFactory& writers,
                                   UserDefaults& defaults, TempFileManager& tempFiles)
    : writers_(writers), defaults_(defaults), tempFiles_(tempFiles), directory_(std::move(directory)) {}

AudioFileManager::~AudioFileManager() { disposeFiles(); }

AudioStreamFormat AudioFileManager::clientFormat(const AudioStreamFormat& captureFormat) {
  const std::uint32_t channels = captureFormat.channelsPerFrame < 2 ? 1 : 2;
  const double rate = captureFormat.sampleRate >= 8'000 && captureFormat.sampleRate <= 192'000
                          ? captureFormat.sampleRate
                          : 48'000;
  return AudioStreamFormat::packedInt16(rate, channels);
}

std::pair<std::filesystem::path, std::filesystem::path> AudioFileManager::createDualAudioFiles(
    const std::string& filenamePrefix, const AudioStreamFormat& asbd) {
  disposeFiles();
  const auto recordingId =
      defaults_.stringForKey(std::string(RecordingState::kRecordingIdKey));
  if (!recordingId) {
    Logger::error("Recording ID not available for temporary file creation.");
    throw AudioRecordingError(AudioRecordingError::Kind::audioFileCreationFailed);
  }
  const auto spokenURL =
      tempFiles_.createTempFile(filenamePrefix + kSpokenTrack.suffix, "m4a", *recordingId);
  const auto microphoneURL =
      tempFiles_.createTempFile(filenamePrefix + kMicrophoneTrack.suffix, "m4a", *recordingId);
  const AudioStreamFormat client = clientFormat(asbd);
  spokenAudioFile_ = openOutputFile(spokenURL, client, kSpokenTrack);
  microphoneAudioFile_ = openOutputFile(microphoneURL, client, kMicrophoneTrack);
  spokenAudioOutputURL_ = spokenURL;
  microphoneAudioOutputURL_ = microphoneURL;
  Logger::info("Created dual audio files — spoken: " + spokenURL.string() +
               ", microphone: " + microphoneURL.string());
  return {spokenURL, microphoneURL};
}

std::unique_ptr<AudioFileWriter> AudioFileManager::openOutputFile(
    const std::filesystem::path& url, const AudioStreamFormat& clientFormat, const Track& track) {
  std::filesystem::create_directories(url.parent_path());
  auto created = writers_.createAacFile(url, track.sampleRate, track.channels);
  if (!created.ok() || !created.value) {
    Logger::error("Failed to create ExtAudioFile at " + url.string() + ": " +
                  std::to_string(created.status));
    throw AudioRecordingError::audioFileOpenFailed(created.status);
  }
  std::unique_ptr<AudioFileWriter> file = std::move(created.value);
  if (AudioStatus status = file->setClientFormat(clientFormat)) {
    file->close();
    throw AudioRecordingError::audioFileOpenFailed(status);
  }
  if (AudioStatus status = file->setEncoderBitRate(track.bitRate)) {
    Logger::warning("Could not set AAC bit rate to " + std::to_string(track.bitRate) + ": " +
                    std::to_string(status));
  }
  Logger::info("Opened audio output " + url.filename().string() +
               ": client SR=" + audioDecimal(clientFormat.sampleRate) +
               " CH=" + std::to_string(clientFormat.channelsPerFrame) +
               " → AAC SR=" + audioDecimal(track.sampleRate) +
               " CH=" + std::to_string(track.channels) +
               " BR=" + std::to_string(track.bitRate / 1000) + "kbps");
  return file;
}

std::optional<AudioRecordingURLs> AudioFileManager::companionURLsIfFilesExist() const {
  if (!spokenAudioOutputURL_ || !microphoneAudioOutputURL_) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(*spokenAudioOutputURL_, ec) ||
      !std::filesystem::exists(*microphoneAudioOutputURL_, ec)) {
    return std::nullopt;
  }
  const auto sizeOf = [](const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? std::uintmax_t{0} : size;
  };
  const auto spokenSize = sizeOf(*spokenAudioOutputURL_);
  const auto microphoneSize = sizeOf(*microphoneAudioOutputURL_);
  if (spokenSize > 0 && microphoneSize > 0) {
    return AudioRecordingURLs{*spokenAudioOutputURL_, *microphoneAudioOutputURL_};
  }
  Logger::warning("Companion audio URLs present but empty — spoken=" +
                  std::to_string(spokenSize) + "B mic=" + std::to_string(microphoneSize) + "B");
  return std::nullopt;
}

void AudioFileManager::disposeFile(std::unique_ptr<AudioFileWriter>& file) {
  if (!file) return;
  if (AudioStatus status = file->close()) {
    Logger::warning("Failed to dispose audio file: " + std::to_string(status));
  }
  file.reset();
}

void AudioFileManager::disposeFiles() {
  disposeFile(spokenAudioFile_);
  disposeFile(microphoneAudioFile_);
}

void AudioFileManager::forgetFiles() {
  disposeFiles();
  spokenAudioOutputURL_.reset();
  microphoneAudioOutputURL_.reset();
}

void AudioFileManager::deleteFiles() {
  disposeFiles();
  std::error_code ignored;
  if (spokenAudioOutputURL_) std::filesystem::remove(*spokenAudioOutputURL_, ignored);
  if (microphoneAudioOutputURL_) std::filesystem::remove(*microphoneAudioOutputURL_, ignored);
  spokenAudioOutputURL_.reset();
  microphoneAudioOutputURL_.reset();
}

void AudioFileManager::prepareForCompletion() {
  if (!spokenAudioFile_ && !microphoneAudioFile_) {
    Logger::info(
        "Audio files already disposed — skipping dispose (URLs retained for salvage/complete)");
    return;
  }
  disposeFile(spokenAudioFile_);
  disposeFile(microphoneAudioFile_);
  Logger::info("Dual audio files prepared for completion (ExtAudioFile disposed)");
}

AudioStatus AudioFileManager::writeAsync(std::uint32_t frames, const void* data,
                                         std::size_t size) {
  if (!spokenAudioFile_ && !microphoneAudioFile_) return audio_status::kInvalidFile;
  AudioStatus first = audio_status::kNoError;
  for (AudioFileWriter* file : {spokenAudioFile_.get(), microphoneAudioFile_.get()}) {
    if (!file) continue;
    const AudioStatus status = file->writeAsync(frames, data, size);
    if (first == audio_status::kNoError) first = status;
  }
  return first;
}

}  // namespace quendix
