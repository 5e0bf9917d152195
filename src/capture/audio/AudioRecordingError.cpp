#include "capture/audio/AudioRecordingError.h"

#include <utility>

namespace quendix {
namespace {

std::string describe(AudioRecordingError::Kind kind, const std::optional<std::int32_t>& status,
                     const std::optional<std::string>& text) {
  using Kind = AudioRecordingError::Kind;
  const std::string code = status ? std::to_string(*status) : "";
  const std::string detail = text.value_or("");
  switch (kind) {
    case Kind::audioUnitInitializationFailed: return "Failed to initialize audio unit: " + code;
    case Kind::audioFileOpenFailed: return "Failed to open audio file: " + code;
    case Kind::audioFileWriteFailed: return "Failed to write to audio file: " + code;
    case Kind::invalidStateTransition:
      return "Invalid audio recording state transition: " + detail;
    case Kind::microphoneCaptureFailed: return "Microphone capture failed: " + detail;
    case Kind::microphoneNotFound: return "Microphone not found";
    case Kind::recordingIdNotFound: return "Recording ID not found";
    case Kind::audioFileCreationFailed: return "Failed to create audio file";
    case Kind::audioBufferAllocationFailed: return "Failed to allocate audio buffer";
    case Kind::recordingNotStarted: return "Recording not started";
    case Kind::microphoneDisconnected: return "Microphone was disconnected";
    case Kind::permissionDenied: return "Microphone access permission denied";
    case Kind::completionTimedOut: return "Audio recording operation timed out";
  }
  return {};
}

}  // namespace

AudioRecordingError::AudioRecordingError(Kind kind, std::optional<std::int32_t> status,
                                         std::optional<std::string> text)
    : Error(describe(kind, status, text)),
      kind_(kind),
      status_(status),
      text_(std::move(text)) {}

AudioRecordingError::AudioRecordingError(Kind kind)
    : AudioRecordingError(kind, std::nullopt, std::nullopt) {}

AudioRecordingError AudioRecordingError::audioUnitInitializationFailed(std::int32_t status) {
  return {Kind::audioUnitInitializationFailed, status, std::nullopt};
}

AudioRecordingError AudioRecordingError::audioFileOpenFailed(std::int32_t status) {
  return {Kind::audioFileOpenFailed, status, std::nullopt};
}

AudioRecordingError AudioRecordingError::audioFileWriteFailed(std::int32_t status) {
  return {Kind::audioFileWriteFailed, status, std::nullopt};
}

AudioRecordingError AudioRecordingError::invalidStateTransition(std::string text) {
  return {Kind::invalidStateTransition, std::nullopt, std::move(text)};
}

AudioRecordingError AudioRecordingError::microphoneCaptureFailed(std::string text) {
  return {Kind::microphoneCaptureFailed, std::nullopt, std::move(text)};
}

}  // namespace quendix
