#include "events/normalization/MaskingRandom.h"

namespace quendix {

namespace {

std::mt19937_64 seeded() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

}  // namespace

SystemMaskingRandom::SystemMaskingRandom() : engine_(seeded()) {}

std::size_t SystemMaskingRandom::nextBelow(std::size_t upperBound) {
  std::uniform_int_distribution<std::size_t> distribution(0, upperBound - 1);
  std::lock_guard lock(mutex_);
  return distribution(engine_);
}

}  // namespace quendix
