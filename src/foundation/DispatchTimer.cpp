#include "foundation/DispatchTimer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "foundation/DispatchQueue.h"

namespace quendix {
namespace {

// The timer whose handler the calling thread runs, so that a handler can
// destroy its own timer without waiting for itself.
thread_local const void* tlsRunningTimer = nullptr;

}  // namespace

struct DispatchTimer::State : std::enable_shared_from_this<State> {
  std::mutex mutex;
  std::condition_variable handlersDone;
  std::function<void(std::function<void()>)> submit;  // posts to the timer's queue
  Clock::Duration interval{};
  Clock::Duration leeway{};  // permission to fire late; the kit's clocks fire on time
  std::function<void()> handler;

  // Guarded by `mutex`.
  bool running = false;
  std::uint64_t generation = 0;  // bumped by start and cancel: stale ticks do nothing
  Clock* clock = nullptr;        // the clock in force at `start`
  Clock::TimePoint start{};
  std::int64_t tick = 0;  // the next tick fires at start + tick * interval
  Clock::TimerId timer = 0;
  int handlersRunning = 0;

  void armLocked() {
    auto deadline = start + tick * interval;
    timer = clock->schedule(deadline,
                            [self = shared_from_this(), gen = generation] { self->fire(gen); });
  }

  // On the clock's thread: arms the next tick, then posts the handler.
  void fire(std::uint64_t gen) {
    {
      std::lock_guard lock(mutex);
      if (!running || gen != generation) return;
      // Ticks stay on the start + n * interval grid; ticks missed while the
      // clock was late are merged into this one.
      std::int64_t due = (clock->now() - start) / interval + 1;
      tick = std::max(tick + 1, due);
      armLocked();
    }
    submit([self = shared_from_this(), gen] { self->runHandler(gen); });
  }

  void runHandler(std::uint64_t gen) {
    {
      std::lock_guard lock(mutex);
      if (!running || gen != generation) return;
      ++handlersRunning;
    }
    const void* saved = std::exchange(tlsRunningTimer, this);
    struct Done {
      State& state;
      const void* saved;
      ~Done() {
        tlsRunningTimer = saved;
        std::lock_guard lock(state.mutex);
        --state.handlersRunning;
        state.handlersDone.notify_all();
      }
    } done{*this, saved};
    handler();
  }

  void cancelLocked() {
    if (!running) return;
    running = false;
    ++generation;
    clock->cancel(timer);
  }
};

DispatchTimer::DispatchTimer(DispatchQueue& queue, Clock::Duration interval, Clock::Duration leeway,
                             std::function<void()> handler)
    : state_(std::make_shared<State>()) {
  if (interval <= Clock::Duration::zero()) {
    throw std::invalid_argument("DispatchTimer needs a positive interval");
  }
  state_->submit = queue.asyncHandle();
  state_->interval = interval;
  state_->leeway = leeway;
  state_->handler = std::move(handler);
}

DispatchTimer::~DispatchTimer() {
  std::unique_lock lock(state_->mutex);
  state_->cancelLocked();
  // The owner is going away with the timer: let a handler that already
  // started finish first, unless it is this very call's caller.
  if (tlsRunningTimer == state_.get()) return;
  state_->handlersDone.wait(lock, [&] { return state_->handlersRunning == 0; });
}

void DispatchTimer::start() {
  std::lock_guard lock(state_->mutex);
  if (state_->running) return;
  state_->running = true;
  ++state_->generation;
  state_->clock = &Clock::current();
  state_->start = state_->clock->now();
  state_->tick = 1;
  state_->armLocked();
}

void DispatchTimer::cancel() {
  std::lock_guard lock(state_->mutex);
  state_->cancelLocked();
}

bool DispatchTimer::isRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

}  // namespace quendix
