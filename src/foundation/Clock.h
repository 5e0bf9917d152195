#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

namespace quendix {

// The one source of time for the program: wall time, monotonic host time, and
// every delay, timer, sleep and time-out. Production code asks
// `Clock::current()`; tests install a `VirtualClock` with `ScopedClock` and
// advance it instead of sleeping.
//
// Host time is CLOCK_MONOTONIC (steady_clock on Linux), the same clock the
// capture, audio and event paths stamp their samples with.
//
// Thread safety: every member is safe to call from any thread.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;

  virtual WallTime wallNow() const = 0;
  virtual TimePoint now() const = 0;

  // Host time in seconds, the "uptime" that samples and events carry.
  double hostTimeSeconds() const;
  static double seconds(TimePoint t);

  // Calls `fire` once, on a thread of the clock's own (the system clock's
  // timer thread; the advancing thread of a VirtualClock), at or after
  // `deadline`.
  // `fire` must be short: it usually posts a block to a queue. Returns an id
  // for `cancel`. A deadline already past fires as soon as possible.
  virtual TimerId schedule(TimePoint deadline, std::function<void()> fire) = 0;
  // Returns true when the timer was removed before it fired.
  virtual bool cancel(TimerId id) = 0;

  // Blocks the calling thread until `deadline` (through `schedule`) or until
  // `stop` is requested, which ends the sleep at once and cancels its timer.
  // Returns true when the deadline was reached, false when stopped early
  // (also when `stop` was already requested on entry).
  bool sleepUntil(TimePoint deadline, std::stop_token stop = {});
  bool sleepFor(Duration duration, std::stop_token stop = {});

  // The real clock.
  static Clock& system();
  // The clock in force for the process: `system()` unless a test installed
  // another one with `ScopedClock`.
  static Clock& current();

 private:
  friend class ScopedClock;
  static void install(Clock* clock);
};

// A clock that moves only when told to. `advance` fires every timer that
// falls due within the step in deadline order, setting `now()` to each
// timer's deadline as it fires it, on the calling thread; timers scheduled by
// a fired timer inside the step fire in the same step. Timers with equal
// deadlines fire in the order they were scheduled. A timer scheduled for a
// deadline already reached fires at the next `advance` (even `advance(0)`).
// Concurrent `advance` calls are serialised.
//
// Lifetime: whoever scheduled on this clock (queues' `asyncAfter`, timers,
// sleepers) must be done with it before it is destroyed; pending timers are
// dropped unfired.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(TimePoint start = TimePoint{} + std::chrono::hours(1),
                        WallTime wallStart = WallTime{} + std::chrono::seconds(1'700'000'000));
  ~VirtualClock() override;

  WallTime wallNow() const override;
  TimePoint now() const override;
  TimerId schedule(TimePoint deadline, std::function<void()> fire) override;
  bool cancel(TimerId id) override;

  void advance(Duration step);
  void advanceTo(TimePoint deadline);
  // Number of timers not yet fired; lets a test wait until a worker has
  // armed its sleep before advancing.
  std::size_t pendingTimers() const;
  // Blocks until at least `count` timers are pending, or `realTimeout` of
  // real time (a safety net for tests) has passed; returns whether they are.
  bool waitForPendingTimers(std::size_t count,
                            std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Installs a clock for the lifetime of the object (tests only). Restores the
// previous clock on destruction.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace quendix
