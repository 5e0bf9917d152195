#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioInputUnit.h"

namespace quendix {

// Input units held in memory. The factory keeps one journal of the calls of
// all its units ("setDevice 7", "start", "dispose", ...), scripts failures
// per step, and lets the test deliver slices to the newest live unit, as the
// capture thread would (only while it runs). Thread-safe.
class FakeAudioInputUnitFactory final : public AudioInputUnitFactory {
 public:
  enum class Step { make, setDevice, setClientFormat, setInputCallback, initialize, start, stop };

  FakeAudioInputUnitFactory();
  ~FakeAudioInputUnitFactory() override;

  // The next `times` calls of `step` fail with `status`.
  void fail(Step step, AudioStatus status, int times = 1'000'000);
  std::vector<std::string> journal() const;
  // The client format the newest live unit took; nothing without one.
  std::optional<AudioStreamFormat> clientFormat() const;
  std::size_t liveUnits() const;
  // Hands a slice to the newest live unit's callback when it runs; returns
  // whether it did.
  bool deliver(const AudioInputSlice& slice);

  AudioPropertyRead<std::unique_ptr<AudioInputUnit>> makeInputUnit() override;

 private:
  friend class FakeAudioInputUnit;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quendix
