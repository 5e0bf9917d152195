#include "platform/audio/fake/FakeAudioInputUnit.h"

#include <algorithm>
#include <optional>

namespace quendix {

struct FakeAudioInputUnitFactory::Shared {
  std::mutex mutex;
  std::vector<std::string> journal;
  std::map<Step, std::pair<AudioStatus, int>> failures;
  std::vector<class FakeAudioInputUnit*> live;

  // The scripted status of `step`, using up one failure. Caller holds mutex.
  AudioStatus take(Step step) {
    auto it = failures.find(step);
    if (it == failures.end() || it->second.second <= 0) return audio_status::kNoError;
    --it->second.second;
    return it->second.first;
  }
};

class FakeAudioInputUnit final : public AudioInputUnit {
 public:
  explicit FakeAudioInputUnit(std::shared_ptr<FakeAudioInputUnitFactory::Shared> shared)
      : shared_(std::move(shared)) {}
  ~FakeAudioInputUnit() override {
    std::lock_guard lock(shared_->mutex);
    auto& live = shared_->live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    shared_->journal.push_back("dispose");
  }

  AudioStatus setDevice(AudioDeviceID device) override {
    return step(Step::setDevice, "setDevice " + std::to_string(device));
  }
  AudioStatus setClientFormat(const AudioStreamFormat& format) override {
    const AudioStatus status =
        step(Step::setClientFormat, "setClientFormat " + std::to_string(format.channelsPerFrame));
    std::lock_guard lock(shared_->mutex);
    if (status == audio_status::kNoError) format_ = format;
    return status;
  }
  AudioStatus setInputCallback(InputCallback callback) override {
    const AudioStatus status = step(Step::setInputCallback, "setInputCallback");
    std::lock_guard lock(shared_->mutex);
    if (status == audio_status::kNoError) callback_ = std::move(callback);
    return status;
  }
  AudioStatus initialize() override { return step(Step::initialize, "initialize"); }
  AudioStatus start() override {
    const AudioStatus status = step(Step::start, "start");
    std::lock_guard lock(shared_->mutex);
    if (status == audio_status::kNoError) running_ = true;
    return status;
  }
  AudioStatus stop() override {
    const AudioStatus status = step(Step::stop, "stop");
    std::lock_guard lock(shared_->mutex);
    if (status == audio_status::kNoError) running_ = false;
    return status;
  }
  AudioStatus uninitialize() override { return step(Step::stop, "uninitialize"); }

 private:
  friend class FakeAudioInputUnitFactory;
  using Step = FakeAudioInputUnitFactory::Step;

  AudioStatus step(Step s, std::string entry) {
    std::lock_guard lock(shared_->mutex);
    shared_->journal.push_back(std::move(entry));
    return shared_->take(s);
  }

  std::shared_ptr<FakeAudioInputUnitFactory::Shared> shared_;
  // Guarded by shared_->mutex.
  std::optional<AudioStreamFormat> format_;
  InputCallback callback_;
  bool running_ = false;
};

FakeAudioInputUnitFactory::FakeAudioInputUnitFactory() : shared_(std::make_shared<Shared>()) {}
FakeAudioInputUnitFactory::~FakeAudioInputUnitFactory() = default;

void FakeAudioInputUnitFactory::fail(Step step, AudioStatus status, int times) {
  std::lock_guard lock(shared_->mutex);
  shared_->failures[step] = {status, times};
}

std::vector<std::string> FakeAudioInputUnitFactory::journal() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->journal;
}

std::optional<AudioStreamFormat> FakeAudioInputUnitFactory::clientFormat() const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->live.empty()) return std::nullopt;
  return shared_->live.back()->format_;
}

std::size_t FakeAudioInputUnitFactory::liveUnits() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->live.size();
}

bool FakeAudioInputUnitFactory::deliver(const AudioInputSlice& slice) {
  AudioInputUnit::InputCallback callback;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->live.empty() || !shared_->live.back()->running_) return false;
    callback = shared_->live.back()->callback_;
  }
  if (!callback) return false;
  callback(slice);
  return true;
}

AudioPropertyRead<std::unique_ptr<AudioInputUnit>> FakeAudioInputUnitFactory::makeInputUnit() {
  std::lock_guard lock(shared_->mutex);
  shared_->journal.push_back("make");
  if (AudioStatus status = shared_->take(Step::make)) return {status, nullptr};
  auto unit = std::make_unique<FakeAudioInputUnit>(shared_);
  shared_->live.push_back(unit.get());
  return {audio_status::kNoError, std::move(unit)};
}

}  // namespace quendix
