#include "platform/input/fake/FakeInputSystem.h"

#include <algorithm>

namespace quendix {

class FakeInputSystem::Tap final : public InputEventTap {
 public:
  Tap(FakeInputSystem& owner, std::shared_ptr<TapState> state)
      : owner_(owner), state_(std::move(state)) {}
  ~Tap() override {
    std::lock_guard lock(owner_.mutex_);
    state_->live = false;
  }
  bool isEnabled() const override {
    std::lock_guard lock(owner_.mutex_);
    return state_->enabled;
  }
  void setEnabled(bool enabled) override {
    std::lock_guard lock(owner_.mutex_);
    state_->enabled = enabled;
  }

 private:
  FakeInputSystem& owner_;
  std::shared_ptr<TapState> state_;
};

bool FakeInputSystem::canCreateEventTap() {
  std::lock_guard lock(mutex_);
  return tapsAvailable_;
}

std::unique_ptr<InputEventTap> FakeInputSystem::createEventTap(EventCallback callback) {
  std::lock_guard lock(mutex_);
  if (!tapsAvailable_) return nullptr;
  auto state = std::make_shared<TapState>();
  state->callback = std::move(callback);
  taps_.push_back(state);
  return std::make_unique<Tap>(*this, state);
}

void FakeInputSystem::send(const InputEvent& event) {
  std::vector<EventCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (const auto& tap : taps_) {
      if (tap->live && tap->enabled) callbacks.push_back(tap->callback);
    }
  }
  for (const auto& callback : callbacks) callback(event);
}

void FakeInputSystem::disableTaps() {
  std::lock_guard lock(mutex_);
  for (const auto& tap : taps_) tap->enabled = false;
}

void FakeInputSystem::setTapsAvailable(bool available) {
  std::lock_guard lock(mutex_);
  tapsAvailable_ = available;
}

std::optional<FrontmostApplication> FakeInputSystem::frontmostApplication() {
  std::lock_guard lock(mutex_);
  return frontmost_;
}

Subscription FakeInputSystem::observeFrontmostApplication(std::function<void()> changed) {
  auto observer = std::make_shared<std::function<void()>>(std::move(changed));
  std::lock_guard lock(mutex_);
  observers_.push_back(observer);
  return Subscription([this, observer] {
    std::lock_guard lock(mutex_);
    std::erase(observers_, observer);
  });
}

void FakeInputSystem::activate(std::optional<FrontmostApplication> app) {
  std::vector<std::shared_ptr<std::function<void()>>> observers;
  {
    std::lock_guard lock(mutex_);
    frontmost_ = std::move(app);
    observers = observers_;
  }
  for (const auto& observer : observers) (*observer)();
}

std::optional<InputFrame> FakeInputSystem::focusedElementFrame() {
  std::lock_guard lock(mutex_);
  return focusedFrame_;
}

void FakeInputSystem::setFocusedElementFrame(std::optional<InputFrame> frame) {
  std::lock_guard lock(mutex_);
  focusedFrame_ = frame;
}

std::optional<InputFrame> FakeInputSystem::primaryScreenFrame() {
  std::lock_guard lock(mutex_);
  return primaryScreenFrame_;
}

void FakeInputSystem::setPrimaryScreenFrame(std::optional<InputFrame> frame) {
  std::vector<std::shared_ptr<std::function<void()>>> observers;
  {
    std::lock_guard lock(mutex_);
    primaryScreenFrame_ = frame;
    observers = screenObservers_;
  }
  for (const auto& observer : observers) (*observer)();
}

Subscription FakeInputSystem::observeScreenChanges(std::function<void()> changed) {
  auto observer = std::make_shared<std::function<void()>>(std::move(changed));
  std::lock_guard lock(mutex_);
  screenObservers_.push_back(observer);
  return Subscription([this, observer] {
    std::lock_guard lock(mutex_);
    std::erase(screenObservers_, observer);
  });
}

int FakeInputSystem::tapsCreated() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(taps_.size());
}

int FakeInputSystem::liveTaps() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(taps_.begin(), taps_.end(),
                                        [](const auto& tap) { return tap->live; }));
}

}  // namespace quendix
