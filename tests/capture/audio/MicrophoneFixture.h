#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/AudioRecordingError.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/audio/fake/FakeAudioFileWriter.h"
#include "platform/audio/fake/FakeAudioHardware.h"
#include "platform/audio/fake/FakeAudioInputUnit.h"
#include "platform/audio/fake/FakeMicrophoneAuthorization.h"
#include "recording_preferences/RecordingPreferences.h"

namespace quendix::test {

// What a recorder told its delegate, in order.
struct RecordingDelegate : AudioRecorderDelegate {
  void audioRecorderDidFail(MicrophoneRecorder&, std::exception_ptr error) override {
    std::lock_guard lock(mutex);
    try {
      std::rethrow_exception(error);
    } catch (const AudioRecordingError& e) {
      failures.push_back(e.kind());
    }
  }
  void audioRecorderDidStartRecording(MicrophoneRecorder&) override { ++started; }
  void audioRecorderDidStopRecording(MicrophoneRecorder&) override { ++stopped; }

  std::vector<AudioRecordingError::Kind> failureKinds() {
    std::lock_guard lock(mutex);
    return failures;
  }

  std::mutex mutex;
  std::vector<AudioRecordingError::Kind> failures;
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
};

// Fake audio hardware with microphone "mic" (device 2, 48 kHz mono), the
// setting choosing it, and the recording "rec-1".
class MicrophoneFixture : public AudioFilesFixture {
 protected:
  MicrophoneFixture() {
    FakeAudioHardware::Device mic;
    mic.id = 2;
    mic.uid = "mic";
    mic.inputChannels = {1};
    hardware.addDevice(mic);
    chooseMicrophone("mic");
  }
  // Main-queue blocks may hold a recorder that uses the fakes below.
  ~MicrophoneFixture() override { loop.runPending(); }

  void chooseMicrophone(const std::string& source) {
    defaults->set(std::string(RecordingPreferences::kMicrophoneSourceKey), DefaultsValue(source));
  }

  AudioCaptureServices services() {
    return {hardware, units, writers, authorization, *defaults, tempFiles, state};
  }

  std::shared_ptr<MicrophoneRecorder> makeRecorder() {
    streamStart.reset();
    streamFrames = 0;
    auto recorder = MicrophoneRecorder::create("rec-1", services());
    recorder->setDelegate(delegate);
    return recorder;
  }

  // A recorder warmed up and armed, writing.
  std::shared_ptr<MicrophoneRecorder> armedRecorder() {
    auto recorder = makeRecorder();
    recorder->prepareForRecording();
    recorder->warmUp(5);
    EXPECT_TRUE(recorder->armAndWait(2));
    return recorder;
  }

  // One mono slice of `samples` through the unit, its first frame captured
  // at `captured` (host seconds). Slices without a time follow one another
  // from the arrival of the recorder's first, as a steady stream's do, however
  // slowly the test runs.
  bool deliver(const std::vector<std::int16_t>& samples, std::optional<double> captured = {}) {
    AudioInputSlice slice;
    if (!streamStart) streamStart = Clock::current().hostTimeSeconds();
    slice.hostTime = captured.value_or(*streamStart + double(streamFrames) / 48'000);
    streamFrames += samples.size();
    slice.data = reinterpret_cast<const std::byte*>(samples.data());
    slice.frames = static_cast<std::uint32_t>(samples.size());
    slice.bytes = static_cast<std::uint32_t>(samples.size() * 2);
    slice.sampleTime = double(sampleTime);
    sampleTime += samples.size();
    return units.deliver(slice);
  }

  std::filesystem::path spokenPath(const std::string& prefix = "audio") const {
    return folder() / (prefix + "-spoken.m4a");
  }
  std::filesystem::path microphonePath(const std::string& prefix = "audio") const {
    return folder() / (prefix + "-microphone.m4a");
  }

  MainLoop loop;
  FakeAudioHardware hardware;
  FakeAudioInputUnitFactory units;
  FakeAudioFileWriterFactory writers;
  FakeMicrophoneAuthorization authorization;
  RecordingState state{*defaults};
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::uint64_t sampleTime = 0;
  std::optional<double> streamStart;  // host seconds
  std::uint64_t streamFrames = 0;
};

}  // namespace quendix::test
