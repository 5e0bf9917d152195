#pragma once

namespace quendix {

class AudioFileWriterFactory;
class AudioHardware;
class AudioInputUnitFactory;
class MicrophoneAuthorization;
class RecordingState;
class TempFileManager;
class UserDefaults;

// What a microphone recorder is built on: the platform's audio facilities,
// the settings, the temporary folders and the recording state whose shared
// companion time line it anchors. Every member outlives the recorders made
// with it.
struct AudioCaptureServices {
  AudioHardware& hardware;
  AudioInputUnitFactory& units;
  AudioFileWriterFactory& writers;
  MicrophoneAuthorization& authorization;
  UserDefaults& defaults;
  TempFileManager& tempFiles;
  RecordingState& recordingState;
};

}  // namespace quendix
