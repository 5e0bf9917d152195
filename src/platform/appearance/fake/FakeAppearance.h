#pragma once

#include <atomic>

#include "foundation/Signal.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix {

// Appearance and display options set by the test; each setter tells the
// listeners on the calling thread, also when the value did not change
// (the desktop does that for an unrelated option). Thread-safe.
class FakeAppearanceSource final : public AppearanceSource {
 public:
  ColorScheme colorScheme() const override { return scheme_.load(); }
  Subscription onChange(std::function<void()> handler) override {
    return changed_.connect(std::move(handler));
  }
  void setColorScheme(ColorScheme scheme) {
    scheme_.store(scheme);
    changed_.emit();
  }

 private:
  std::atomic<ColorScheme> scheme_{ColorScheme::light};
  Signal<> changed_;
};

class FakeDisplayOptions final : public DisplayOptions {
 public:
  bool increaseContrast() const override { return increaseContrast_.load(); }
  bool reduceMotion() const override { return reduceMotion_.load(); }
  Subscription onChange(std::function<void()> handler) override {
    return changed_.connect(std::move(handler));
  }
  void setIncreaseContrast(bool on) {
    increaseContrast_.store(on);
    changed_.emit();
  }
  void setReduceMotion(bool on) {
    reduceMotion_.store(on);
    changed_.emit();
  }

 private:
  std::atomic<bool> increaseContrast_{false};
  std::atomic<bool> reduceMotion_{false};
  Signal<> changed_;
};

}  // namespace quendix
