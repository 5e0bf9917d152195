// The microphone recorder's state machine: its public calls, from any thread
// but its own, post each step to the queue "AudioRecorderQueue", which alone
// touches the input unit, the files and the arm flags, and wait for it with a
// time-out; the capture path is in MicrophoneCapturePath.cpp.
#include "capture/audio/MicrophoneRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioPermissionManager.h"
#include "capture/audio/AudioRecordingError.h"
#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/audio/MicrophoneAuthorization.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingState.h"

namespace quendix {

namespace {

constexpr Logger::Component kAudioLog{"AUDIO"};

using Kind = AudioRecordingError::Kind;
using Case = AudioRecordingState::Case;

constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::exception_ptr audioError(Kind kind) {
  return std::make_exception_ptr(AudioRecordingError(kind));
}

std::shared_ptr<const Error> asError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AudioRecordingError& e) {
    return std::make_shared<AudioRecordingError>(e);
  } catch (const Error& e) {
    return std::make_shared<Error>(e);
  } catch (const std::exception& e) {
    return std::make_shared<Error>(e.what());
  } catch (...) {
    return std::make_shared<Error>("Unknown error");
  }
}

Clock::Duration duration(double seconds) {
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

double now() { return Clock::current().hostTimeSeconds(); }

std::string flag(bool value) { return value ? "true" : "false"; }

std::string pathText(const std::optional<std::filesystem::path>& path) {
  return path ? path->string() : "none";
}

}  // namespace

struct MicrophoneRecorder::Step {
  std::mutex mutex;
  bool abandoned = false;  // the caller stopped waiting
  std::exception_ptr error;
  bool armed = false;
  std::optional<AudioRecordingURLs> urls;
  DispatchSemaphore done{0};

  bool isAbandoned() {
    std::lock_guard lock(mutex);
    return abandoned;
  }
};

MicrophoneRecorder::MicrophoneRecorder(std::string directory, AudioCaptureServices services)
    : services_(services),
      directory_(std::move(directory)),
      queue_(std::string(kQueueLabel)),
      fileManager_(directory_, services.writers, services.defaults, services.tempFiles),
      unitConfigurator_(services.units) {
  RecordingPreferences preferences(services_.defaults, nullptr, std::nullopt);
  if (!preferences.isMicrophoneEnabled()) {
    Logger::info(
        "AudioRecorder initialization failed: No microphone source selected or microphone is "
        "turned off.");
    deviceManager_ = std::make_unique<AudioDeviceManager>("", services_.hardware);
    return;
  }
  microphoneUniqueId_ =
      *services_.defaults.stringForKey(std::string(RecordingPreferences::kMicrophoneSourceKey));
  deviceManager_ = std::make_unique<AudioDeviceManager>(microphoneUniqueId_, services_.hardware);
  isRecordingEnabled_ = true;
  Logger::info("Microphone Unique ID: " + microphoneUniqueId_);
}

std::shared_ptr<MicrophoneRecorder> MicrophoneRecorder::create(std::string directory,
                                                               AudioCaptureServices services) {
  std::shared_ptr<MicrophoneRecorder> recorder(
      new MicrophoneRecorder(std::move(directory), services));
  recorder->initialize();
  return recorder;
}

void MicrophoneRecorder::initialize() {
  if (!isRecordingEnabled_) return;
  deviceManager_->setDelegate(std::static_pointer_cast<AudioDeviceManagerDelegate>(shared_from_this()));
  std::weak_ptr<MicrophoneRecorder> weak = weak_from_this();
  AudioPermissionManager::checkMicrophonePermission(services_.authorization, [weak](bool granted) {
    if (auto self = weak.lock()) self->permissionStep(granted);
  });
}

void MicrophoneRecorder::permissionStep(bool granted) {
  if (!granted) {
    Logger::error("Microphone permission denied");
    report(audioError(Kind::permissionDenied));
    return;
  }
  try {
    deviceManager_->getInputDeviceID(microphoneUniqueId_);
  } catch (...) {
    const auto error = std::current_exception();
    Logger::error("Failed to get input device ID: " + localizedDescription(error));
    report(error);
    return;
  }
  Logger::info("Successfully fetched Input Device ID: " +
               std::to_string(deviceManager_->inputDeviceID()) +
               " for Microphone Unique ID: " + microphoneUniqueId_);
  try {
    if (validateRecordingFormat(deviceManager_->getDeviceStreamFormat())) {
      Logger::success("Device format validated successfully");
    } else {
      Logger::warning("Device format may cause issues, but proceeding with fallback handling");
    }
  } catch (...) {
    Logger::warning("Could not validate device format during initialization: " +
                    localizedDescription(std::current_exception()));
  }
  deviceManager_->setupDeviceDisconnectionListener();
}

MicrophoneRecorder::~MicrophoneRecorder() {
  tearDown();
  deviceManager_->removeDeviceDisconnectionListener();
  stateManager_.removeAllStateChangeHandlers();
}

void MicrophoneRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

// ---- Steps ----

std::shared_ptr<MicrophoneRecorder::Step> MicrophoneRecorder::post(
    std::function<void(MicrophoneRecorder&, Step&)> body, std::exception_ptr whenGone) {
  auto step = std::make_shared<Step>();
  queue_.async([weak = weak_from_this(), step, body = std::move(body), whenGone] {
    if (auto self = weak.lock()) {
      body(*self, *step);
    } else {
      step->error = whenGone;
    }
    step->done.signal();
  });
  return step;
}

bool MicrophoneRecorder::wait(Step& step, double timeoutSeconds) {
  return step.done.wait(duration(timeoutSeconds));
}

bool MicrophoneRecorder::commit(Step& step, const std::function<void()>& write) {
  std::lock_guard lock(step.mutex);
  if (step.abandoned) return false;
  write();
  return true;
}

void MicrophoneRecorder::abandon(Step& step, const std::function<void()>& write) {
  std::lock_guard lock(step.mutex);
  step.abandoned = true;
  if (write) write();
}

void MicrophoneRecorder::failState(std::exception_ptr error) { stateManager_.fail(asError(error)); }

void MicrophoneRecorder::callDelegate(
    const std::function<void(AudioRecorderDelegate&, MicrophoneRecorder&)>& call, bool strong) {
  std::weak_ptr<AudioRecorderDelegate> delegate;
  {
    std::lock_guard lock(delegateMutex_);
    delegate = delegate_;
  }
  if (delegate.expired()) return;
  std::shared_ptr<MicrophoneRecorder> held = strong ? shared_from_this() : nullptr;
  std::weak_ptr<MicrophoneRecorder> weak = weak_from_this();
  DispatchQueue::main().async([held, weak, delegate, call] {
    auto self = held ? held : weak.lock();
    auto target = delegate.lock();
    if (self && target) call(*target, *self);
  });
}

void MicrophoneRecorder::report(std::exception_ptr error) {
  callDelegate([error](AudioRecorderDelegate& d, MicrophoneRecorder& r) { d.audioRecorderDidFail(r, error); },
               false);
}

void MicrophoneRecorder::reportStopped() {
  callDelegate([](AudioRecorderDelegate& d, MicrophoneRecorder& r) { d.audioRecorderDidStopRecording(r); },
               true);
}

// ---- Preparation, warm-up and arming ----

void MicrophoneRecorder::prepareForRecording() {
  if (!isRecordingEnabled_) return;
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        if (self.services_.authorization.status() != MicrophoneAuthorization::Status::authorized) {
          step.error = audioError(Kind::permissionDenied);
          return;
        }
        try {
          if (self.deviceManager_->inputDeviceID() == 0) {
            self.deviceManager_->getInputDeviceID(self.microphoneUniqueId_);
          }
          const auto format = self.deviceManager_->getDeviceStreamFormat();
          Logger::info("Microphone prepared: SR=" + audioDecimal(format.sampleRate) +
                       " CH=" + std::to_string(format.channelsPerFrame) +
                       " deviceID=" + std::to_string(self.deviceManager_->inputDeviceID()));
          if (validateRecordingFormat(format)) {
            self.deviceManager_->setupDeviceDisconnectionListener();
          } else {
            step.error = std::make_exception_ptr(AudioRecordingError::audioUnitInitializationFailed(-1));
          }
        } catch (...) {
          step.error = std::current_exception();
        }
      },
      nullptr);
  if (!wait(*step, 5)) throw AudioRecordingError(Kind::recordingNotStarted);
  if (step->error) std::rethrow_exception(step->error);
}

void MicrophoneRecorder::warmUp(double timeoutSeconds) {
  if (!isRecordingEnabled_) {
    Logger::warning("Attempted to warm up recording, but recording is disabled.");
    return;
  }
  if (state() == Case::recording) return;
  stateManager_.start();
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        if (step.isAbandoned()) return;
        try {
          self.performCaptureStart(step);
        } catch (...) {
          const auto error = std::current_exception();
          Logger::error("Failed to warm up recording: " + localizedDescription(error));
          step.error = error;
          commit(step, [&] { self.failState(error); });
          self.disposeCaptureResources();
          self.report(error);
        }
      },
      nullptr);
  if (timeoutSeconds <= 0) return;
  if (!wait(*step, timeoutSeconds)) {
    abandon(*step, {});
    throw AudioRecordingError(Kind::recordingNotStarted);
  }
  if (step->error) std::rethrow_exception(step->error);
}

void MicrophoneRecorder::performCaptureStart(Step& step) {
  const AudioDeviceID device = deviceManager_->inputDeviceID();
  if (device == 0) throw AudioRecordingError(Kind::microphoneNotFound);
  const auto format = deviceManager_->getDeviceStreamFormat();
  Logger::info("Starting recording with device format: SR=" + audioDecimal(format.sampleRate) +
               ", CH=" + std::to_string(format.channelsPerFrame) +
               ", Bits=" + std::to_string(format.bitsPerChannel) +
               ", Flags=" + std::to_string(format.formatFlags));
  if (!validateRecordingFormat(format)) throw AudioRecordingError::audioUnitInitializationFailed(-1);
  unitConfigurator_.configureAudioUnit(device, format,
                                       [this](const AudioInputSlice& slice) { renderInputCallback(slice); });
  const AudioStreamFormat capture = unitConfigurator_.asbd().value_or(format);
  Logger::info("Audio Unit delivering format: SR=" + audioDecimal(capture.sampleRate) +
               ", CH=" + std::to_string(capture.channelsPerFrame) +
               ", Bits=" + std::to_string(capture.bitsPerChannel));
  allocateRenderBuffer(capture);
  forgetClosedFiles();
  const auto [spoken, microphone] = fileManager_.createDualAudioFiles("audio", capture);
  filesOpen_ = true;
  warmUpStartTime_ = now();
  unitConfigurator_.startAudioUnit();
  if (!commit(step, [&] { stateManager_.markRecording(); })) {
    disposeCaptureResources();
    return;
  }
  Logger::success("Audio capture warmed up (disarmed). Spoken: " + spoken.string() +
                  ", microphone: " + microphone.string());
  callDelegate([](AudioRecorderDelegate& d, MicrophoneRecorder& r) { d.audioRecorderDidStartRecording(r); },
               false);
}

void MicrophoneRecorder::allocateRenderBuffer(const AudioStreamFormat& format) {
  renderBuffer_.reset();
  renderBufferCapacity_ = 0;
  const std::size_t bytesPerFrame = format.bytesPerFrame;
  if (bytesPerFrame == 0) {
    Logger::error("Invalid bytesPerFrame (0) when sizing render buffer");
    throw AudioRecordingError(Kind::audioBufferAllocationFailed);
  }
  const std::size_t capacity = bytesPerFrame * kMaxSliceFrames;
  if (capacity > kMaxSliceBytes) {
    Logger::error("Invalid buffer capacity calculated: " + std::to_string(capacity));
    throw AudioRecordingError(Kind::audioBufferAllocationFailed);
  }
  renderBuffer_.reset(new (std::nothrow) std::byte[capacity]);
  if (!renderBuffer_) {
    Logger::error("Failed to allocate render buffer of size: " + std::to_string(capacity));
    throw AudioRecordingError(Kind::audioBufferAllocationFailed);
  }
  renderBufferCapacity_ = capacity;
  Logger::info("Allocated render buffer: " + std::to_string(capacity) + " bytes");
}

bool MicrophoneRecorder::armAndWait(double timeoutSeconds) {
  if (!isRecordingEnabled_) {
    Logger::info("armAndWait skipped — microphone recording disabled");
    return true;
  }
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        if (!self.isArmed_) {
          self.hasWrittenFirstSample_ = false;
          self.firstSampleSemaphore_.store(std::make_shared<DispatchSemaphore>(0));
          self.isArmed_ = true;
          Logger::info("Microphone armed — writing samples (warmed up for " +
                       audioFixed(self.elapsedSinceWarmUp(), 2) + "s)");
        } else if (!self.firstSampleSemaphore_.load()) {
          auto semaphore = std::make_shared<DispatchSemaphore>(0);
          if (self.hasWrittenFirstSample_) semaphore->signal();
          self.firstSampleSemaphore_.store(semaphore);
          Logger::info("Microphone already armed — prepared missing first-sample semaphore");
        }
        step.armed = self.isArmed_ && self.firstSampleSemaphore_.load();
      },
      nullptr);
  if (!wait(*step, timeoutSeconds)) {
    Logger::error("armAndWait timed out after " + audioDecimal(timeoutSeconds) +
                  "s (state=" + stateText() + ", isArmed=" + flag(isArmed_) + ")");
    return false;
  }
  if (step->armed) {
    Logger::info("armAndWait succeeded — isArmed=true, firstSampleSemaphore prepared");
    return true;
  }
  Logger::error("armAndWait finished without complete arm state (state=" + stateText() +
                ", isArmed=" + flag(isArmed_) + ")");
  return false;
}

bool MicrophoneRecorder::waitForFirstSample(double timeoutSeconds) {
  if (!isRecordingEnabled_) return true;
  if (hasWrittenFirstSample_) {
    Logger::info("waitForFirstSample: already written (fast path)");
    return true;
  }
  Clock& clock = Clock::current();
  const auto deadline = clock.now() + duration(timeoutSeconds);
  const auto secondsLeft = [&] {
    return std::chrono::duration<double>(deadline - clock.now()).count();
  };
  const auto armedWithSemaphore = [&] { return isArmed_ && firstSampleSemaphore_.load() != nullptr; };
  if (!armedWithSemaphore()) {
    const double armWait = std::clamp(secondsLeft(), 0.0, 2.0);
    Logger::info("waitForFirstSample: not yet armed (isArmed=" + flag(isArmed_) +
                 ", semaphoreNil=" + flag(firstSampleSemaphore_.load() == nullptr) +
                 ") — waiting up to " + audioFixed(armWait, 2) + "s for arm");
    bool ready = false;
    if (armWait > 0) {
      const auto armDeadline = clock.now() + duration(armWait);
      bool early = false;
      while (clock.now() < armDeadline) {
        if (armedWithSemaphore() || hasWrittenFirstSample_) {
          early = true;
          break;
        }
        clock.sleepFor(std::min<Clock::Duration>(kPollInterval, armDeadline - clock.now()));
      }
      ready = early || armedWithSemaphore();
    } else {
      ready = armedWithSemaphore();
    }
    if (hasWrittenFirstSample_) {
      Logger::info("waitForFirstSample: sample arrived during arm wait");
      return true;
    }
    if (!ready) {
      Logger::warning("waitForFirstSample: arm did not complete in time (state=" + stateText() +
                      ", isArmed=" + flag(isArmed_) + ")");
      return false;
    }
    Logger::info("waitForFirstSample: arm ready — proceeding to first-sample wait");
  }
  if (hasWrittenFirstSample_) {
    Logger::info("waitForFirstSample: already written after arm wait");
    return true;
  }
  const auto semaphore = firstSampleSemaphore_.load();
  if (!semaphore) {
    Logger::warning("waitForFirstSample: firstSampleSemaphore still nil after arm wait (state=" +
                    stateText() + ")");
    return hasWrittenFirstSample_;
  }
  const double wait = std::max(0.05, secondsLeft());
  Logger::info("waitForFirstSample: waiting on first-sample semaphore for " + audioFixed(wait, 2) +
               "s");
  if (!semaphore->wait(duration(wait)) && !hasWrittenFirstSample_) {
    Logger::warning("waitForFirstSample: timed out after " + audioDecimal(timeoutSeconds) +
                    "s (state=" + stateText() + ", isArmed=" + flag(isArmed_) + ")");
    return false;
  }
  Logger::info("waitForFirstSample: first sample confirmed");
  return true;
}

bool MicrophoneRecorder::validateRecordingFormat(const AudioStreamFormat& format) {
  if (format.formatID != AudioStreamFormat::kLinearPCM) {
    Logger::error("Non-PCM format not supported for recording: " + std::to_string(format.formatID));
    return false;
  }
  if (!(format.sampleRate >= 8'000 && format.sampleRate <= 192'000)) {
    Logger::error("Sample rate out of range: " + audioDecimal(format.sampleRate));
    return false;
  }
  if (format.channelsPerFrame < 1 || format.channelsPerFrame > 8) {
    Logger::error("Invalid channel count: " + std::to_string(format.channelsPerFrame));
    return false;
  }
  if (format.bitsPerChannel != 16 && format.bitsPerChannel != 24 && format.bitsPerChannel != 32) {
    Logger::error("Unsupported bit depth: " + std::to_string(format.bitsPerChannel));
    return false;
  }
  if (format.framesPerPacket != 1) {
    Logger::error("Unsupported framesPerPacket: " + std::to_string(format.framesPerPacket));
    return false;
  }
  const std::uint32_t flags = format.formatFlags;
  const bool kind = flags & (AudioStreamFormat::kFlagIsFloat | AudioStreamFormat::kFlagIsSignedInteger);
  if (!kind || !(flags & AudioStreamFormat::kFlagIsPacked)) {
    Logger::error("Incompatible format flags: " + std::to_string(flags) +
                  " (need packed float or signed-int PCM)");
    return false;
  }
  return true;
}

double MicrophoneRecorder::completionTimeout(double elapsedSeconds) {
  return std::max(10.0, std::min(30.0, 10.0 + elapsedSeconds / 180.0));
}

double MicrophoneRecorder::elapsedSinceWarmUp() const {
  const double start = warmUpStartTime_;
  return start == 0 ? 0 : now() - start;
}

// ---- Pause, resume, restart ----

void MicrophoneRecorder::pause(std::optional<double> pausedAtHostSeconds) {
  if (!isRecordingEnabled_) {
    Logger::info("Audio recording disabled — pause skipped");
    return;
  }
  if (pausedAtHostSeconds) {
    timeline_.pause(*pausedAtHostSeconds);
  } else {
    timeline_.forget();
  }
  if (state() == Case::paused) {
    Logger::info("Audio recording already paused — pause is idempotent no-op (state=paused)");
    return;
  }
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        if (step.isAbandoned()) return;
        const auto current = self.state();
        if (current == Case::paused) {
          Logger::info(
              "Audio recording already paused — pause is idempotent no-op (on-queue, state=paused)");
        } else if (current == Case::recording) {
          try {
            if (!commit(step, [&] { self.stateManager_.pause(); })) return;
          } catch (const AudioRecordingError& e) {
            if (e.kind() == Kind::invalidStateTransition) {
              Logger::warning("Pause invalid state transition — not escalating to error: " +
                              e.text().value_or(""));
            } else {
              Logger::warning("Failed to transition to paused state — not escalating to sticky error: " +
                              e.errorDescription() + " (state=" + self.stateText() + ")");
            }
            return;
          }
          const AudioStatus status = self.unitConfigurator_.stopAudioUnit();
          if (status == audio_status::kNoError) {
            Logger::info("Audio recording paused");
          } else {
            Logger::error("Failed to pause audio unit (AudioUnit stop failed): " + std::to_string(status) +
                          " (state=" + self.stateText() + ")");
            const auto error =
                std::make_exception_ptr(AudioRecordingError::audioUnitInitializationFailed(status));
            self.failState(error);
            self.report(error);
          }
        } else {
          Logger::warning("Cannot pause audio recording — skipping without error (state=" +
                          self.stateText() + ")");
        }
      },
      nullptr);
  if (!wait(*step, 2)) {
    abandon(*step, {});
    Logger::warning("Timed out waiting for pause operation (state=" + stateText() +
                    ") — resume may still race");
  }
}

void MicrophoneRecorder::resume(std::optional<double> pausedSeconds) {
  if (!isRecordingEnabled_) {
    Logger::info("Audio recording disabled (mic off by design) — resume skipped without throw");
    return;
  }
  if (pausedSeconds) {
    timeline_.resume(*pausedSeconds);
  } else {
    timeline_.forget();
  }
  Clock& clock = Clock::current();
  auto current = state();
  if (current != Case::paused && current != Case::error) {
    const auto settle = clock.now() + std::chrono::milliseconds(350);
    while (state() != Case::paused && clock.now() < settle) {
      clock.sleepFor(std::min<Clock::Duration>(kPollInterval, settle - clock.now()));
    }
  }
  if (state() == Case::paused) {
    auto step = post(
        [](MicrophoneRecorder& self, Step& step) {
          if (step.isAbandoned()) return;
          const auto current = self.state();
          if (current == Case::recording) {
            Logger::info("resume() on-queue: already recording — idempotent no-op (state=" +
                         self.stateText() + ")");
          } else if (current == Case::paused) {
            try {
              self.unitConfigurator_.startAudioUnit();
            } catch (...) {
              const auto error = std::current_exception();
              Logger::error("Failed to resume audio recording: " + localizedDescription(error) +
                            " (state=" + self.stateText() + ")");
              step.error = error;
              commit(step, [&] { self.failState(error); });
              return;
            }
            if (!commit(step, [&] { self.stateManager_.markRecording(); })) {
              self.unitConfigurator_.stopAudioUnit();
              return;
            }
            Logger::info("Audio recording resumed");
          } else {
            const std::string text = "resume requires paused, was " + self.stateText();
            step.error = current == Case::error
                             ? std::make_exception_ptr(AudioRecordingError::microphoneCaptureFailed(text))
                             : std::make_exception_ptr(AudioRecordingError::invalidStateTransition(text));
            Logger::error("resume() aborted on-queue — state=" + self.stateText());
          }
        },
        std::make_exception_ptr(
            AudioRecordingError::microphoneCaptureFailed("recorder deallocated during resume")));
    if (!wait(*step, 2)) {
      abandon(*step, [&] {
        Logger::error("Timed out waiting for resume operation (state=" + stateText() + ")");
        failState(audioError(Kind::completionTimedOut));
      });
      throw AudioRecordingError(Kind::completionTimedOut);
    }
    if (step->error) std::rethrow_exception(step->error);
    return;
  }
  current = state();
  const std::string d = current.description();
  if (current == Case::recording) {
    Logger::info("Audio recording already active — resume is idempotent no-op (state=" + d + ")");
    return;
  }
  if (current == Case::error) {
    Logger::error("Cannot resume audio recording — sticky error state (state=" + d + ")");
    throw AudioRecordingError::microphoneCaptureFailed("resume requires paused, was " + d);
  }
  Logger::error("Cannot resume audio recording — not paused (state=" + d + ")");
  throw AudioRecordingError::invalidStateTransition("resume requires paused, was " + d);
}

void MicrophoneRecorder::restart() {
  timeline_.forget();
  if (!isRecordingEnabled_) {
    Logger::info("Audio recording is disabled - restart skipped");
    return;
  }
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        if (step.isAbandoned()) return;
        try {
          self.performRestart(&step, true);
        } catch (...) {
          step.error = std::current_exception();
        }
      },
      audioError(Kind::recordingNotStarted));
  if (!wait(*step, 5)) {
    abandon(*step, [&] {
      Logger::error("Timed out waiting for restart operation");
      failState(audioError(Kind::recordingNotStarted));
    });
    throw AudioRecordingError(Kind::recordingNotStarted);
  }
  if (step->error) std::rethrow_exception(step->error);
}

void MicrophoneRecorder::performRestart(Step* step, bool forgetEarlierFiles) {
  const auto write = [&](const std::function<void()>& change) {
    return step ? commit(*step, change) : (change(), true);
  };
  tearDown();
  // The files of the recording before a restart belong to the take the user
  // threw away: a failed restart must not hand them over as its own.
  if (forgetEarlierFiles) {
    fileManager_.forgetFiles();
    forgetClosedFiles();
  }
  hasWrittenFirstSample_ = false;
  firstSampleSemaphore_.store(std::make_shared<DispatchSemaphore>(0));
  hasBegunTrack_ = false;
  timeline_.forget();  // a new stream: its first estimate anchors
  if (!write([&] { stateManager_.markIdle(); })) return;
  try {
    const auto format = deviceManager_->getDeviceStreamFormat();
    if (!validateRecordingFormat(format)) throw AudioRecordingError::audioUnitInitializationFailed(-1);
    unitConfigurator_.configureAudioUnit(deviceManager_->inputDeviceID(), format,
                                         [this](const AudioInputSlice& slice) { renderInputCallback(slice); });
    const AudioStreamFormat capture = unitConfigurator_.asbd().value_or(format);
    allocateRenderBuffer(capture);
    forgetClosedFiles();
    const auto [spoken, microphone] = fileManager_.createDualAudioFiles("audio-restarted", capture);
    filesOpen_ = true;
    warmUpStartTime_ = now();
    unitConfigurator_.startAudioUnit();
  } catch (...) {
    const auto error = std::current_exception();
    Logger::error("Failed to restart recording: " + localizedDescription(error));
    write([&] { failState(error); });
    throw;
  }
  // The restarted capture watches its device like the first one did.
  deviceManager_->setupDeviceDisconnectionListener();
  if (!write([&] { stateManager_.markRecording(); })) {
    tearDown();
    return;
  }
  isArmed_ = true;
  Logger::success("Audio recording restarted successfully. Spoken: " +
                  pathText(fileManager_.spokenAudioOutputURL()) +
                  ", microphone: " + pathText(fileManager_.microphoneAudioOutputURL()));
  reportStopped();
}

// ---- Completion ----

void MicrophoneRecorder::prepareForCompletion() {
  if (!isRecordingEnabled_) return;
  if (!filesOpen_) {
    Logger::info("prepareForCompletion: files already disposed — idempotent skip (state=" +
                 stateText() + ")");
    return;
  }
  const double timeout = completionTimeout(elapsedSinceWarmUp());
  auto step = post(
      [](MicrophoneRecorder& self, Step& step) {
        self.unitConfigurator_.stopAudioUnit();
        try {
          self.fileManager_.prepareForCompletion();
        } catch (...) {
          step.error = std::current_exception();
          Logger::error("prepareForCompletion failed: " + localizedDescription(step.error) +
                        " (state=" + self.stateText() + ")");
        }
        self.publishClosedFiles();
      },
      audioError(Kind::recordingNotStarted));
  if (!wait(*step, timeout)) {
    abandon(*step, {});
    kAudioLog.error("Timeout waiting for encoder drain after " + audioDecimal(timeout) +
                    "s (state=" + stateText() + ")");
    throw AudioRecordingError(Kind::completionTimedOut);
  }
  if (step->error) std::rethrow_exception(step->error);
}

std::optional<AudioRecordingURLs> MicrophoneRecorder::complete() {
  if (!isRecordingEnabled_) return std::nullopt;
  const auto current = state();
  const auto closed = closedCompanionURLs();
  if (closed && (current == Case::idle || current == Case::stopping || current == Case::error)) {
    return salvageCompanionURLs(*closed);
  }
  if (current == Case::recording || current == Case::paused) {
    const double timeout = filesOpen_ ? completionTimeout(elapsedSinceWarmUp()) : 10.0;
    auto step = post(
        [](MicrophoneRecorder& self, Step& step) {
          try {
            commit(step, [&] { self.stateManager_.stop(); });
            const auto spoken = self.fileManager_.spokenAudioOutputURL();
            const auto microphone = self.fileManager_.microphoneAudioOutputURL();
            self.unitConfigurator_.stopAudioUnit();
            if (self.filesOpen_) {
              self.fileManager_.prepareForCompletion();
            } else {
              Logger::info("complete(): ExtAudioFile already disposed — skipping second dispose (state=" +
                           self.stateText() + ")");
            }
            self.publishClosedFiles();
            if (!commit(step, [&] { self.stateManager_.markIdle(); })) return;
            Logger::success("Audio recording completed successfully. Spoken: " + pathText(spoken) +
                            ", microphone: " + pathText(microphone));
            self.reportStopped();
            if (spoken && microphone) step.urls = AudioRecordingURLs{*spoken, *microphone};
          } catch (...) {
            const auto error = std::current_exception();
            step.error = error;
            if (auto salvaged = self.closedCompanionURLs()) {
              Logger::warning("complete() hit error but companion files exist — salvaging (error=" +
                              localizedDescription(error) + ", state=" + self.stateText() + ")");
              step.urls = salvaged;
              step.error = nullptr;
              commit(step, [&] { self.stateManager_.markIdle(); });
            } else {
              commit(step, [&] { self.failState(error); });
              Logger::error("Failed to complete recording: " + localizedDescription(error) + " (state=" +
                            self.stateText() + ") — throwing to caller without delegate abort");
            }
          }
        },
        audioError(Kind::recordingNotStarted));
    if (!wait(*step, timeout)) {
      Logger::error("Timed out waiting for recording to complete after " + audioDecimal(timeout) +
                    "s (state=" + stateText() + ")");
      std::optional<AudioRecordingURLs> salvaged;
      abandon(*step, [&] {
        if (auto files = closedCompanionURLs()) {
          Logger::warning("salvaging companion audio after complete() timeout — files exist on disk");
          salvaged = salvageCompanionURLs(*files);
        } else {
          failState(audioError(Kind::completionTimedOut));
        }
      });
      if (salvaged) return salvaged;
      throw AudioRecordingError(Kind::completionTimedOut);
    }
    if (step->error) std::rethrow_exception(step->error);
    if (step->urls) return step->urls;
    if (auto files = closedCompanionURLs()) {
      Logger::info("complete(): using companionURLsIfFilesExist fallback");
      return files;
    }
    Logger::error("Completion failed: one or both audio output URLs are nil (state=" + stateText() + ").");
    failState(audioError(Kind::audioFileCreationFailed));
    throw AudioRecordingError(Kind::audioFileCreationFailed);
  }
  if (!closed) {
    Logger::error("Cannot complete recording: never started or no companion files (state=" +
                  stateText() + ")");
    throw AudioRecordingError(Kind::recordingNotStarted);
  }
  Logger::warning("salvaging companion audio — canStop=false but files exist on disk (state=" +
                  stateText() + ")");
  return salvageCompanionURLs(*closed);
}

AudioRecordingURLs MicrophoneRecorder::salvageCompanionURLs(const AudioRecordingURLs& urls) {
  const auto current = state();
  const std::string spoken = urls.spokenURL.string();
  const std::string microphone = urls.microphoneURL.string();
  switch (current.stateCase()) {
    case Case::idle:
      Logger::info("complete() idempotent — returning existing companion URLs after prior finalize (state=idle)");
      break;
    case Case::starting:
    case Case::recording:
    case Case::paused:
      Logger::warning("salvaging companion audio from state=" + current.description() +
                      " — spoken: " + spoken + ", microphone: " + microphone);
      break;
    case Case::stopping:
      Logger::info("complete() salvaging during stopping — spoken: " + spoken + ", microphone: " + microphone);
      break;
    case Case::error:
      Logger::warning("salvaging companion audio from error state — spoken: " + spoken +
                      ", microphone: " + microphone);
      break;
  }
  stateManager_.markIdle();
  return urls;
}

std::optional<AudioRecordingURLs> MicrophoneRecorder::closedCompanionURLs() const {
  std::lock_guard lock(closedFilesMutex_);
  return closedFiles_;
}

void MicrophoneRecorder::publishClosedFiles() {
  filesOpen_ = fileManager_.spokenAudioFile() || fileManager_.microphoneAudioFile();
  std::optional<AudioRecordingURLs> closed;
  if (!filesOpen_) closed = fileManager_.companionURLsIfFilesExist();
  std::lock_guard lock(closedFilesMutex_);
  closedFiles_ = closed;
}

void MicrophoneRecorder::forgetClosedFiles() {
  std::lock_guard lock(closedFilesMutex_);
  closedFiles_.reset();
}

// ---- Cancel, tear-down and device loss ----

void MicrophoneRecorder::cancel() {
  if (!isRecordingEnabled_) return;
  queue_.async([self = shared_from_this()] {
    const auto current = self->state();
    if (current == Case::recording || current == Case::paused) {
      try {
        self->stateManager_.stop();
      } catch (...) {
        const auto error = std::current_exception();
        Logger::error("Failed to cancel recording: " + localizedDescription(error));
        self->failState(error);
        self->tearDown();
        self->fileManager_.deleteFiles();
        self->forgetClosedFiles();
        return;
      }
    }
    self->tearDown();
    self->fileManager_.deleteFiles();
    self->forgetClosedFiles();
    self->stateManager_.markIdle();
    Logger::success("Audio recording cancelled. Recording file deleted.");
    self->reportStopped();
  });
}

void MicrophoneRecorder::disposeCaptureResources() {
  renderBuffer_.reset();
  renderBufferCapacity_ = 0;
  unitConfigurator_.disposeAudioUnit();
  unitConfigurator_.clearAsbd();
  fileManager_.disposeFiles();
  publishClosedFiles();
}

void MicrophoneRecorder::tearDown() {
  isArmed_ = false;
  unitConfigurator_.disposeAudioUnit();
  unitConfigurator_.clearAsbd();
  fileManager_.disposeFiles();
  publishClosedFiles();
  deviceManager_->removeDeviceDisconnectionListener();
  renderBuffer_.reset();
  renderBufferCapacity_ = 0;
}

void MicrophoneRecorder::handleDeviceDisconnection() {
  queue_.async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->tearDown();
    const auto error = audioError(Kind::microphoneDisconnected);
    self->failState(error);
    std::weak_ptr<AudioRecorderDelegate> delegate;
    {
      std::lock_guard lock(self->delegateMutex_);
      delegate = self->delegate_;
    }
    DispatchQueue::main().async([self, delegate, error] {
      if (auto target = delegate.lock()) {
        target->audioRecorderDidFail(*self, error);
        target->audioRecorderDidStopRecording(*self);
      }
    });
    if (self->recoverFromDeviceDisconnection_) self->tryToReconnectDevice();
  });
}

void MicrophoneRecorder::tryToReconnectDevice() {
  try {
    deviceManager_->tryToReconnectDevice();
  } catch (...) {
    Logger::error("Could not reconnect to device: " + localizedDescription(std::current_exception()));
    return;
  }
  Logger::info("Device reconnected, restarting recording");
  try {
    performRestart(nullptr, false);
  } catch (...) {
    Logger::error("Could not reconnect to device: " + localizedDescription(std::current_exception()));
  }
}

}  // namespace quendix
