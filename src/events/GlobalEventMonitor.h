#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "events/InputEventHandlers.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "foundation/LockedValue.h"
#include "platform/input/InputSystem.h"

namespace quendix {

// The texts of the alert shown when no event tap can be made.
struct InputMonitoringAlert {
  std::string title;
  std::string message;
  std::string confirmButton;
  std::string cancelButton;
};

// The program's one source of user input: owns the event tap while
// monitoring and hands every event, on the serial queue
// "com.quendix.eventMonitor.handlerQueue", to the objects registered with it.
//
//   monitor.addMouseEventHandler(tracker);   // held weakly
//   if (!monitor.isMonitoring()) monitor.startMonitoring();
//   ...
//   monitor.removeMouseEventHandler(tracker.get());  // the last one stops it
//
// Threads: the tap delivers on its own thread; the callback only posts each
// event to the handler queue. The registration tables live on the handler
// queue alone. The tap itself sits behind `tapLock_`. `startMonitoring` and
// `stopMonitoring` may be called from any thread and never wait for the
// handler queue; `hasHandlers` waits for it and must not run on it. The
// alert is presented on the main queue. A watchdog on
// "com.quendix.eventMonitor.watchdog" switches a disabled tap back on.
class GlobalEventMonitor : public std::enable_shared_from_this<GlobalEventMonitor> {
 public:
  static constexpr Clock::Duration kWatchdogInterval = std::chrono::seconds(2);
  // Delay between a stop and the removal of its tap.
  static constexpr Clock::Duration kTeardownDelay = std::chrono::milliseconds(100);

  // Over the program's input system, which must be given.
  static std::shared_ptr<GlobalEventMonitor> create(std::shared_ptr<InputSystem> input);
  // Whether an event tap can be made; leaves nothing behind.
  static bool canCreateEventTap(InputSystem& input);

  ~GlobalEventMonitor();
  GlobalEventMonitor(const GlobalEventMonitor&) = delete;
  GlobalEventMonitor& operator=(const GlobalEventMonitor&) = delete;

  void performOnHandlerQueue(std::function<void()> block);

  // Registration: scheduled on the handler queue, returning at once. A
  // removal stops the monitor when no live object is left.
  void addMouseEventHandler(const std::shared_ptr<MouseEventHandler>& handler);
  void addKeyboardEventHandler(const std::shared_ptr<KeyboardEventHandler>& handler);
  void removeMouseEventHandler(const MouseEventHandler* handler);
  void removeKeyboardEventHandler(const KeyboardEventHandler* handler);
  // Whether a live object is registered. Waits on the handler queue.
  bool hasHandlers();

  // Makes the tap and starts delivering; when it cannot be made, logs, shows
  // the alert on the main queue and stays idle.
  void startMonitoring();
  // Stops delivering at once; the tap is removed `kTeardownDelay` later on
  // the main queue. Both tables are emptied.
  void stopMonitoring();
  bool isMonitoring() const { return isMonitoring_.load(); }

  // Switches a disabled tap back on (the watchdog's tick).
  void verifyTapEnabled();
  std::int64_t tapReenableCount() const;

  // Shows the alert; set by the user interface. Without one the alert is
  // only logged. Called on the main queue.
  void setAlertPresenter(std::function<void(const InputMonitoringAlert&)> presenter);
  static InputMonitoringAlert inputMonitoringAlert();

 private:
  struct Passkey {};

 public:
  GlobalEventMonitor(Passkey, std::shared_ptr<InputSystem> input);

 private:
  struct TapState {
    std::shared_ptr<InputEventTap> tap;
    std::uint64_t generation = 0;  // of the stored tap; 0: none
    std::int64_t reenableCount = 0;
  };

  void onTapEvent(std::uint64_t generation, const InputEvent& event);
  void dispatchEvent(const InputEvent& event);
  void checkAndStopIfNoHandlers();
  bool hasLiveHandlers() const;
  void showInputMonitoringAlert();
  void tearDown(std::shared_ptr<InputEventTap> tap);
  void startWatchdog();

  const std::shared_ptr<InputSystem> input_;
  // Start and stop one at a time, from whichever threads they come; neither
  // waits for a queue while holding it.
  std::mutex lifecycleMutex_;
  std::atomic<bool> isMonitoring_{false};
  LockedValue<TapState> tapLock_;
  std::atomic<std::uint64_t> lastGeneration_{0};
  LockedValue<std::function<void(const InputMonitoringAlert&)>> alertPresenter_;

  // Handler queue only.
  std::vector<std::weak_ptr<MouseEventHandler>> mouseEventHandlers_;
  std::vector<std::weak_ptr<KeyboardEventHandler>> keyboardEventHandlers_;

  DispatchQueue handlerQueue_;
  DispatchQueue watchdogQueue_;
  LockedValue<std::unique_ptr<DispatchTimer>> watchdogTimer_;
};

}  // namespace quendix
