#pragma once

#include <cstddef>
#include <mutex>
#include <random>

namespace quendix {

// The random choices of the typed-text masking: which of a text's maskable
// characters become "*". Injected so that tests can fix the sequence; the
// program makes one SystemMaskingRandom and hands it on.
//
// Thread safety: SystemMaskingRandom may be used from any thread at once;
// other implementations are used by one call at a time.
class MaskingRandom {
 public:
  virtual ~MaskingRandom() = default;

  // A uniformly distributed integer in [0, upperBound).
  // Precondition: upperBound > 0.
  virtual std::size_t nextBelow(std::size_t upperBound) = 0;
};

// The system's generator: one engine seeded from the kernel's entropy, so
// the masked positions cannot be predicted from the text.
class SystemMaskingRandom final : public MaskingRandom {
 public:
  SystemMaskingRandom();
  std::size_t nextBelow(std::size_t upperBound) override;

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace quendix
