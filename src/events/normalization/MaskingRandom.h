#pragma once

#include <cstddef>

namespace quendix {

// The random choices of the typed-text masking: which of a text's maskable
// characters become "*". Injected so that tests can fix the sequence; the
// program uses `system()`.
//
// Thread safety: `system()` may be used from any thread at once; other
// implementations are used by one call at a time.
class MaskingRandom {
 public:
  virtual ~MaskingRandom() = default;

  // A uniformly distributed integer in [0, upperBound).
  // Precondition: upperBound > 0.
  virtual std::size_t nextBelow(std::size_t upperBound) = 0;

  // The system's generator: an engine per thread, seeded from the kernel's
  // entropy, so the masked positions cannot be predicted from the text.
  static MaskingRandom& system();
};

}  // namespace quendix
