#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendix {

// A notice about the live recording's tracks and capture, sent by the
// capture components through the session centre to the recording bar.
// Compared by case and payload.
struct RecordingEvent {
  enum class Kind {
    trackLost,            // payload: track; a companion track stopped, recording goes on
    captureInterrupted,   // payload: reason; the system stopped capture, recording paused
    captureResumeFailed,  // payload: reason; capture could not be resumed
    captureResumed,       // no payload; capture runs again
  };
  // Consumers accept `systemAudio`; no producer sends it.
  enum class Track { microphone, camera, systemAudio };

  Kind kind = Kind::captureResumed;
  std::optional<Track> track;  // trackLost only
  std::string reason;          // captureInterrupted, captureResumeFailed only

  static RecordingEvent trackLost(Track track) { return {Kind::trackLost, track, {}}; }
  static RecordingEvent captureInterrupted(std::string reason) {
    return {Kind::captureInterrupted, std::nullopt, std::move(reason)};
  }
  static RecordingEvent captureResumeFailed(std::string reason) {
    return {Kind::captureResumeFailed, std::nullopt, std::move(reason)};
  }
  static RecordingEvent captureResumed() { return {Kind::captureResumed, std::nullopt, {}}; }

  bool operator==(const RecordingEvent&) const = default;
};

// "microphone", "camera", "systemAudio".
inline std::string_view rawValue(RecordingEvent::Track track) {
  switch (track) {
    case RecordingEvent::Track::microphone:
      return "microphone";
    case RecordingEvent::Track::camera:
      return "camera";
    case RecordingEvent::Track::systemAudio:
      return "systemAudio";
  }
  return "microphone";
}

}  // namespace quendix
