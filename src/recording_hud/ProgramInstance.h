#pragma once

#include <memory>

#include "foundation/LockedValue.h"

namespace quendix::hud {

// The program's one instance of a HUD controller, made at start-up and
// handed to `installShared` (nothing to drop it), then found with `shared`
// from any thread.
template <typename T>
class ProgramInstance {
 public:
  static void installShared(std::shared_ptr<T> instance) { instance_.set(std::move(instance)); }
  static std::shared_ptr<T> shared() { return instance_.get(); }

 private:
  static inline LockedValue<std::shared_ptr<T>> instance_;
};

}  // namespace quendix::hud
