#include "events/normalization/MaskingRandom.h"

#include <random>

namespace quendix {

namespace {

class SystemMaskingRandom final : public MaskingRandom {
 public:
  std::size_t nextBelow(std::size_t upperBound) override {
    thread_local std::mt19937_64 engine = [] {
      std::random_device device;
      std::seed_seq seed{device(), device(), device(), device(), device(), device()};
      return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> distribution(0, upperBound - 1);
    return distribution(engine);
  }
};

}  // namespace

MaskingRandom& MaskingRandom::system() {
  static SystemMaskingRandom instance;
  return instance;
}

}  // namespace quendix
