#include "capture/audio/AudioRecordingStateManager.h"

#include <optional>
#include <utility>

#include "capture/audio/AudioRecordingError.h"
#include "logging/Logger.h"

namespace quendix {

using Case = AudioRecordingState::Case;

// What the queue guards. Main-queue blocks hold it weakly, so a block that
// runs after the manager has gone finds nothing to call.
struct AudioRecordingStateManager::Core {
  DispatchQueue queue{std::string(kQueueLabel), DispatchQueue::Kind::concurrent};
  AudioRecordingState currentState;                 // queue only
  std::vector<StateChangeHandler> stateChangeHandlers;  // queue only

  // Inside the writing barrier.
  void notifyStateChange(const AudioRecordingState& newState, const AudioRecordingState& oldState,
                         const std::weak_ptr<Core>& self) {
    Logger::info("Audio recording state changed from " + oldState.description() + " to " +
                 newState.description());
    DispatchQueue::main().async([self, newState] {
      auto core = self.lock();
      if (!core) return;
      std::vector<StateChangeHandler> handlers;
      core->queue.sync([&] { handlers = core->stateChangeHandlers; });
      for (const auto& handler : handlers) handler(newState);
    });
  }
};

AudioRecordingStateManager::AudioRecordingStateManager() : core_(std::make_shared<Core>()) {}

// Waits for a queued handler reset, so the queue never outlives its last
// block on one of its own threads.
AudioRecordingStateManager::~AudioRecordingStateManager() { core_->queue.syncBarrier([] {}); }

AudioRecordingState AudioRecordingStateManager::currentState() const {
  AudioRecordingState state;
  core_->queue.sync([&] { state = core_->currentState; });
  return state;
}

std::string AudioRecordingStateManager::stateDescription() const {
  return currentState().description();
}

void AudioRecordingStateManager::write(
    const std::function<std::optional<AudioRecordingState>(
        const AudioRecordingState&, std::optional<std::string>& refusal)>& transition) {
  std::optional<std::string> refusal;
  core_->queue.syncBarrier([&] {
    const AudioRecordingState oldState = core_->currentState;
    auto newState = transition(oldState, refusal);
    if (!newState) return;
    core_->currentState = *newState;
    core_->notifyStateChange(*newState, oldState, core_);
  });
  if (refusal) throw AudioRecordingError::invalidStateTransition(*refusal);
}

void AudioRecordingStateManager::start() {
  write([](const AudioRecordingState& old, std::optional<std::string>& refusal)
            -> std::optional<AudioRecordingState> {
    if (old == Case::idle) return AudioRecordingState(Case::starting);
    refusal = "start requires idle, was " + old.description();
    return std::nullopt;
  });
}

void AudioRecordingStateManager::pause() {
  write([](const AudioRecordingState& old, std::optional<std::string>& refusal)
            -> std::optional<AudioRecordingState> {
    if (old == Case::recording) return AudioRecordingState(Case::paused);
    if (old != Case::paused) refusal = "pause requires recording, was " + old.description();
    return std::nullopt;
  });
}

void AudioRecordingStateManager::stop() {
  write([](const AudioRecordingState& old, std::optional<std::string>& refusal)
            -> std::optional<AudioRecordingState> {
    if (old == Case::recording || old == Case::paused) return AudioRecordingState(Case::stopping);
    if (old != Case::stopping) refusal = "stop requires recording/paused, was " + old.description();
    return std::nullopt;
  });
}

void AudioRecordingStateManager::markRecording() {
  write([](const AudioRecordingState&, std::optional<std::string>&) {
    return std::optional(AudioRecordingState(Case::recording));
  });
}

void AudioRecordingStateManager::markIdle() {
  write([](const AudioRecordingState&, std::optional<std::string>&) {
    return std::optional(AudioRecordingState(Case::idle));
  });
}

void AudioRecordingStateManager::fail(std::shared_ptr<const Error> error) {
  write([&](const AudioRecordingState&, std::optional<std::string>&) {
    return std::optional(AudioRecordingState::failed(error));
  });
}

void AudioRecordingStateManager::addStateChangeHandler(StateChangeHandler handler) {
  core_->queue.syncBarrier([&] { core_->stateChangeHandlers.push_back(std::move(handler)); });
}

void AudioRecordingStateManager::removeAllStateChangeHandlers() {
  core_->queue.asyncBarrier([core = core_.get()] { core->stateChangeHandlers.clear(); });
}

}  // namespace quendix
