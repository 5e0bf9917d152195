#include "foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "foundation/BlockingScope.h"
#include "foundation/ClockDeadline.h"
#include "foundation/NeverDestroyed.h"

namespace quendix {
namespace {

// Timers ordered by deadline, then by id (ids grow, so equal deadlines fire
// in the order they were scheduled). Not thread-safe: the owner locks.
class TimerQueue {
 public:
  Clock::TimerId add(Clock::TimePoint deadline, std::function<void()> fire) {
    Clock::TimerId id = ++lastId_;
    timers_.emplace(Key{deadline, id}, std::move(fire));
    deadlines_.emplace(id, deadline);
    return id;
  }

  bool remove(Clock::TimerId id) {
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) return false;
    timers_.erase(Key{it->second, id});
    deadlines_.erase(it);
    return true;
  }

  bool empty() const { return timers_.empty(); }
  std::size_t size() const { return timers_.size(); }
  Clock::TimePoint earliest() const { return timers_.begin()->first.first; }

  // Removes the earliest timer and returns its deadline and function.
  std::pair<Clock::TimePoint, std::function<void()>> popEarliest() {
    auto node = timers_.extract(timers_.begin());
    deadlines_.erase(node.key().second);
    return {node.key().first, std::move(node.mapped())};
  }

 private:
  using Key = std::pair<Clock::TimePoint, Clock::TimerId>;
  std::map<Key, std::function<void()>> timers_;
  std::unordered_map<Clock::TimerId, Clock::TimePoint> deadlines_;
  Clock::TimerId lastId_ = 0;
};

// The real clock. One timer thread, started with the first timer, fires
// deadlines in order; each fire only posts work elsewhere, so one thread is
// enough. The clock lives for the whole process (never destroyed), so
// threads still sleeping or scheduling at exit never see it gone.
class SystemClock final : public Clock {
 public:
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  TimePoint now() const override { return std::chrono::steady_clock::now(); }

  TimerId schedule(TimePoint deadline, std::function<void()> fire) override {
    std::lock_guard lock(mutex_);
    bool earlier = timers_.empty() || deadline < timers_.earliest();
    TimerId id = timers_.add(deadline, std::move(fire));
    if (!threadStarted_) {
      threadStarted_ = true;
      std::thread([this] { run(); }).detach();
    } else if (earlier) {
      wake_.notify_one();
    }
    return id;
  }

  bool cancel(TimerId id) override {
    std::lock_guard lock(mutex_);
    return timers_.remove(id);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (timers_.empty()) {
        wake_.wait(lock);
        continue;
      }
      TimePoint deadline = timers_.earliest();
      if (std::chrono::steady_clock::now() < deadline) {
        wake_.wait_until(lock, deadline);
        continue;
      }
      auto fire = timers_.popEarliest().second;
      lock.unlock();
      fire();
      fire = nullptr;  // release captures before taking the lock again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  TimerQueue timers_;
  bool threadStarted_ = false;
};

std::atomic<Clock*> installedClock{nullptr};

}  // namespace

double Clock::hostTimeSeconds() const {
  return seconds(now());
}

double Clock::seconds(TimePoint t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

bool Clock::sleepUntil(TimePoint deadline, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (now() >= deadline) return true;

  struct Sleeper {
    std::mutex mutex;
    std::condition_variable cv;
    bool fired = false;
    bool stopped = false;
  };
  auto sleeper = std::make_shared<Sleeper>();
  TimerId id = schedule(deadline, [sleeper] {
    std::lock_guard lock(sleeper->mutex);
    sleeper->fired = true;
    sleeper->cv.notify_all();
  });
  {
    std::stop_callback onStop(stop, [&sleeper] {
      std::lock_guard lock(sleeper->mutex);
      sleeper->stopped = true;
      sleeper->cv.notify_all();
    });
    detail::BlockingScope blocking;
    std::unique_lock lock(sleeper->mutex);
    sleeper->cv.wait(lock, [&] { return sleeper->fired || sleeper->stopped; });
    if (sleeper->fired) return true;
  }
  cancel(id);
  return false;
}

bool Clock::sleepFor(Duration duration, std::stop_token stop) {
  return sleepUntil(now() + duration, std::move(stop));
}

Clock& Clock::system() {
  static NeverDestroyed<SystemClock> clock;  // see SystemClock
  return *clock;
}

Clock& Clock::current() {
  Clock* clock = installedClock.load(std::memory_order_acquire);
  return clock ? *clock : system();
}

void Clock::install(Clock* clock) {
  installedClock.store(clock, std::memory_order_release);
}

// MARK: - VirtualClock

struct VirtualClock::State {
  mutable std::mutex mutex;
  mutable std::condition_variable timersChanged;
  std::mutex advancing;  // serialises advance calls
  TimePoint start;
  WallTime wallStart;
  TimePoint now;
  TimerQueue timers;
};

VirtualClock::VirtualClock(TimePoint start, WallTime wallStart)
    : state_(std::make_unique<State>()) {
  state_->start = start;
  state_->wallStart = wallStart;
  state_->now = start;
}

VirtualClock::~VirtualClock() = default;

Clock::WallTime VirtualClock::wallNow() const {
  std::lock_guard lock(state_->mutex);
  return state_->wallStart +
         std::chrono::duration_cast<WallTime::duration>(state_->now - state_->start);
}

Clock::TimePoint VirtualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

Clock::TimerId VirtualClock::schedule(TimePoint deadline, std::function<void()> fire) {
  std::lock_guard lock(state_->mutex);
  TimerId id = state_->timers.add(deadline, std::move(fire));
  state_->timersChanged.notify_all();
  return id;
}

bool VirtualClock::cancel(TimerId id) {
  std::lock_guard lock(state_->mutex);
  return state_->timers.remove(id);
}

void VirtualClock::advance(Duration step) {
  TimePoint target;
  {
    std::lock_guard lock(state_->mutex);
    target = state_->now + step;
  }
  advanceTo(target);
}

void VirtualClock::advanceTo(TimePoint target) {
  std::lock_guard advancing(state_->advancing);
  std::unique_lock lock(state_->mutex);
  while (!state_->timers.empty() && state_->timers.earliest() <= target) {
    auto [deadline, fire] = state_->timers.popEarliest();
    if (deadline > state_->now) state_->now = deadline;
    lock.unlock();
    fire();
    fire = nullptr;  // release captures before taking the lock again
    lock.lock();
  }
  if (target > state_->now) state_->now = target;
}

std::size_t VirtualClock::pendingTimers() const {
  std::lock_guard lock(state_->mutex);
  return state_->timers.size();
}

bool VirtualClock::waitForPendingTimers(std::size_t count,
                                        std::chrono::milliseconds realTimeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->timersChanged.wait_for(lock, realTimeout,
                                        [&] { return state_->timers.size() >= count; });
}

// MARK: - ScopedClock

ScopedClock::ScopedClock(Clock& clock) : previous_(installedClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() {
  installedClock.store(previous_, std::memory_order_release);
}

// MARK: - ClockDeadline

namespace detail {

ClockDeadline::ClockDeadline(Clock::Duration timeout, std::function<void()> wake)
    : shared_(std::make_shared<Shared>()) {
  shared_->wake = std::move(wake);
  if (timeout <= Clock::Duration::zero()) {
    shared_->expired.store(true, std::memory_order_release);
    return;
  }
  clock_ = &Clock::current();
  timer_ = clock_->schedule(clock_->now() + timeout, [shared = shared_] {
    std::lock_guard lock(shared->mutex);
    if (shared->disarmed) return;
    shared->expired.store(true, std::memory_order_release);
    shared->wake();
  });
}

ClockDeadline::~ClockDeadline() {
  if (!clock_) return;
  clock_->cancel(timer_);
  // A fire already under way finishes before we return; a later one (none
  // can come after a cancel, but a fire popped just before it may still be
  // about to lock) sees `disarmed` and leaves the waiter alone.
  std::lock_guard lock(shared_->mutex);
  shared_->disarmed = true;
  shared_->wake = nullptr;
}

}  // namespace detail
}  // namespace quendix
