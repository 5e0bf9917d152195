#include "events/GlobalEventMonitor.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "logging/Logger.h"

namespace quendix {

namespace {

constexpr const char* kHandlerQueueLabel = "com.quendix.eventMonitor.handlerQueue";
constexpr const char* kWatchdogQueueLabel = "com.quendix.eventMonitor.watchdog";
constexpr auto kWatchdogLeeway = std::chrono::milliseconds(250);

template <typename T>
bool anyLive(const std::vector<std::weak_ptr<T>>& list) {
  return std::any_of(list.begin(), list.end(), [](const auto& weak) { return !weak.expired(); });
}

template <typename T>
void insertOnce(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& handler) {
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : list) {
    if (weak.lock() == handler) return;
  }
  list.push_back(handler);
}

template <typename T>
void removeFrom(std::vector<std::weak_ptr<T>>& list, const T* handler) {
  std::erase_if(list, [handler](const auto& weak) {
    auto strong = weak.lock();
    return !strong || strong.get() == handler;
  });
}

template <typename T>
std::vector<std::shared_ptr<T>> members(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> live;
  for (const auto& weak : list) {
    if (auto strong = weak.lock()) live.push_back(std::move(strong));
  }
  return live;
}

}  // namespace

GlobalEventMonitor::GlobalEventMonitor(Passkey, std::shared_ptr<InputSystem> input)
    : input_(std::move(input)),
      handlerQueue_(kHandlerQueueLabel, DispatchQueue::Kind::serial),
      watchdogQueue_(kWatchdogQueueLabel, DispatchQueue::Kind::serial) {}

std::shared_ptr<GlobalEventMonitor> GlobalEventMonitor::create(std::shared_ptr<InputSystem> input) {
  if (!input) throw std::invalid_argument("the event monitor needs the program's input system");
  return std::make_shared<GlobalEventMonitor>(Passkey{}, std::move(input));
}

GlobalEventMonitor::~GlobalEventMonitor() {
  watchdogTimer_.withLock([](std::unique_ptr<DispatchTimer>& timer) { timer.reset(); });
  isMonitoring_.store(false);
  // The tap's thread may be calling back into this object: end it first.
  tapLock_.withLock([](TapState& s) { s.tap.reset(); });
}

bool GlobalEventMonitor::canCreateEventTap(InputSystem& input) {
  return input.canCreateEventTap();
}

void GlobalEventMonitor::performOnHandlerQueue(std::function<void()> block) {
  handlerQueue_.async(std::move(block));
}

// ---- Registration -----------------------------------------------------------

void GlobalEventMonitor::addMouseEventHandler(const std::shared_ptr<MouseEventHandler>& handler) {
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  handlerQueue_.asyncBarrier([weak, handler = std::weak_ptr<MouseEventHandler>(handler)] {
    auto self = weak.lock();
    auto strong = handler.lock();
    if (self && strong) insertOnce(self->mouseEventHandlers_, strong);
  });
}

void GlobalEventMonitor::addKeyboardEventHandler(
    const std::shared_ptr<KeyboardEventHandler>& handler) {
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  handlerQueue_.asyncBarrier([weak, handler = std::weak_ptr<KeyboardEventHandler>(handler)] {
    auto self = weak.lock();
    auto strong = handler.lock();
    if (self && strong) insertOnce(self->keyboardEventHandlers_, strong);
  });
}

void GlobalEventMonitor::removeMouseEventHandler(const MouseEventHandler* handler) {
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  handlerQueue_.asyncBarrier([weak, handler] {
    auto self = weak.lock();
    if (!self) return;
    removeFrom(self->mouseEventHandlers_, handler);
    self->checkAndStopIfNoHandlers();
  });
}

void GlobalEventMonitor::removeKeyboardEventHandler(const KeyboardEventHandler* handler) {
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  handlerQueue_.asyncBarrier([weak, handler] {
    auto self = weak.lock();
    if (!self) return;
    removeFrom(self->keyboardEventHandlers_, handler);
    self->checkAndStopIfNoHandlers();
  });
}

bool GlobalEventMonitor::hasLiveHandlers() const {
  return anyLive(mouseEventHandlers_) || anyLive(keyboardEventHandlers_);
}

void GlobalEventMonitor::checkAndStopIfNoHandlers() {
  if (hasLiveHandlers()) return;
  Logger::info("GlobalEventMonitor: No handlers left, stopping monitoring automatically");
  stopMonitoring();
}

bool GlobalEventMonitor::hasHandlers() {
#ifndef NDEBUG
  if (handlerQueue_.isCurrent()) {
    Logger::error(std::string("hasHandlers waits on ") + kHandlerQueueLabel +
                  " and must not be called from it");
    assert(!"GlobalEventMonitor: waiting on the handler queue from the handler queue");
  }
#endif
  bool any = false;
  handlerQueue_.sync([&] { any = hasLiveHandlers(); });
  return any;
}

// ---- Start and stop ---------------------------------------------------------

void GlobalEventMonitor::startMonitoring() {
  std::lock_guard lifecycle(lifecycleMutex_);
  if (isMonitoring_.load()) return;

  // Events of a tap made before a stop and still waiting for its teardown
  // carry an older generation and are dropped.
  const std::uint64_t generation = ++lastGeneration_;
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  std::shared_ptr<InputEventTap> tap =
      input_->createEventTap([weak, generation](const InputEvent& event) {
        if (auto self = weak.lock()) self->onTapEvent(generation, event);
      });
  if (!tap) {
    Logger::error("Failed to create event tap. Make sure the X server has the XInput extension.");
    showInputMonitoringAlert();
    return;
  }
  tap->setEnabled(true);
  tapLock_.withLock([&](TapState& s) {
    s.tap = std::move(tap);
    s.generation = generation;
  });
  isMonitoring_.store(true);
  startWatchdog();
  Logger::success("GlobalEventMonitor started monitoring with CGEventTap");
}

void GlobalEventMonitor::stopMonitoring() {
  std::lock_guard lifecycle(lifecycleMutex_);
  if (!isMonitoring_.exchange(false)) return;

  watchdogTimer_.withLock([](std::unique_ptr<DispatchTimer>& timer) {
    if (timer) timer->cancel();
  });

  // On the handler queue (the last removal stopped us) the tables are
  // emptied at once: a block queued now would run after registrations
  // already queued behind the removal and throw them away.
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  if (handlerQueue_.isCurrent()) {
    mouseEventHandlers_.clear();
    keyboardEventHandlers_.clear();
  } else {
    handlerQueue_.asyncBarrier([weak] {
      if (auto self = weak.lock()) {
        self->mouseEventHandlers_.clear();
        self->keyboardEventHandlers_.clear();
      }
    });
  }

  // The tap to remove is the one stored now: a start that comes before the
  // teardown runs stores a new tap, which the teardown must leave alone.
  std::shared_ptr<InputEventTap> tap = tapLock_.withLock([](const TapState& s) { return s.tap; });
  if (!tap) return;
  DispatchQueue::main().asyncAfter(kTeardownDelay, [weak, tap = std::move(tap)]() mutable {
    if (auto self = weak.lock()) self->tearDown(std::move(tap));
  });
}

void GlobalEventMonitor::tearDown(std::shared_ptr<InputEventTap> tap) {
  tap->setEnabled(false);
  tapLock_.withLock([&](TapState& s) {
    if (s.tap == tap) {
      s.tap.reset();
      s.generation = 0;
    }
  });
  tap.reset();
  Logger::info("GlobalEventMonitor stopped monitoring");
}

// ---- Events -----------------------------------------------------------------

void GlobalEventMonitor::onTapEvent(std::uint64_t generation, const InputEvent& event) {
  if (!isMonitoring_.load()) return;
  const bool current =
      tapLock_.withLock([generation](const TapState& s) { return s.generation == generation; });
  if (!current) return;
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  performOnHandlerQueue([weak, event] {
    if (auto self = weak.lock()) self->dispatchEvent(event);
  });
}

void GlobalEventMonitor::dispatchEvent(const InputEvent& event) {
  if (!isMonitoring_.load()) return;
  const Point location{event.location.x, event.location.y};
  const double t = event.timestamp;
  if (event.type == InputEvent::Type::keyDown) {
    for (const auto& handler : members(keyboardEventHandlers_)) {
      handler->handleKeyDown(event, location, t);
    }
    return;
  }
  for (const auto& handler : members(mouseEventHandlers_)) {
    switch (event.type) {
      case InputEvent::Type::leftMouseDown:
        handler->handleMouseDown(location, t);
        break;
      case InputEvent::Type::leftMouseUp:
        handler->handleMouseUp(location, t);
        break;
      case InputEvent::Type::rightMouseDown:
        handler->handleRightMouseDown(location, t);
        break;
      case InputEvent::Type::mouseMoved:
        handler->handleMouseMoved(location, t);
        break;
      case InputEvent::Type::leftMouseDragged:
        handler->handleMouseDragged(location, t);
        break;
      case InputEvent::Type::scrollWheel:
        handler->handleScrollWheel(event, location, t);
        break;
      default:  // a right release reaches nobody
        break;
    }
  }
}

// ---- Watchdog ---------------------------------------------------------------

void GlobalEventMonitor::startWatchdog() {
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  auto timer =
      std::make_unique<DispatchTimer>(watchdogQueue_, kWatchdogInterval, kWatchdogLeeway, [weak] {
        if (auto self = weak.lock()) self->verifyTapEnabled();
      });
  timer->start();
  // The previous timer is destroyed outside the lock: its destructor may
  // wait for a tick that is running.
  std::unique_ptr<DispatchTimer> previous =
      watchdogTimer_.withLock([&](std::unique_ptr<DispatchTimer>& stored) {
        return std::exchange(stored, std::move(timer));
      });
}

void GlobalEventMonitor::verifyTapEnabled() {
  if (!isMonitoring_.load()) return;
  std::optional<std::int64_t> count =
      tapLock_.withLock([](TapState& s) -> std::optional<std::int64_t> {
        if (!s.tap || s.tap->isEnabled()) return std::nullopt;
        s.tap->setEnabled(true);
        return ++s.reenableCount;
      });
  if (count) {
    Logger::warning(
        "GlobalEventMonitor: watchdog found the event tap disabled; re-enabled it (count: " +
        std::to_string(*count) + ")");
  }
}

std::int64_t GlobalEventMonitor::tapReenableCount() const {
  return tapLock_.withLock([](const TapState& s) { return s.reenableCount; });
}

// ---- Alert ------------------------------------------------------------------

InputMonitoringAlert GlobalEventMonitor::inputMonitoringAlert() {
  return {"Quendix needs Input Monitoring",
          "Quendix follows your clicks and typing through the X server\u2019s XInput extension "
          "to turn them into steps. Check that the X server has it, then record again.",
          "OK", "Cancel"};
}

void GlobalEventMonitor::setAlertPresenter(
    std::function<void(const InputMonitoringAlert&)> presenter) {
  alertPresenter_.set(std::move(presenter));
}

void GlobalEventMonitor::showInputMonitoringAlert() {
  // A start may come from any thread; an alert belongs on the main queue.
  std::weak_ptr<GlobalEventMonitor> weak = weak_from_this();
  DispatchQueue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    const auto presenter = self->alertPresenter_.get();
    const InputMonitoringAlert alert = inputMonitoringAlert();
    if (presenter) {
      presenter(alert);
    } else {
      Logger::warning(alert.title + ": " + alert.message);
    }
  });
}

}  // namespace quendix
