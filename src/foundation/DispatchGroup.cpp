#include "foundation/DispatchGroup.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/BlockingScope.h"
#include "foundation/ClockDeadline.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

struct DispatchGroup::State {
  std::mutex mutex;
  std::condition_variable cv;
  long pending = 0;  // enters not yet matched by a leave
  std::vector<std::pair<std::function<void(std::function<void()>)>, std::function<void()>>>
      notifications;  // (submit to the queue, block)

  void leave() {
    decltype(notifications) due;
    {
      std::lock_guard lock(mutex);
      if (pending <= 0) {
        std::fprintf(stderr, "quendix: DispatchGroup::leave without a matching enter\n");
        std::abort();
      }
      if (--pending > 0) return;
      cv.notify_all();
      due.swap(notifications);
    }
    for (auto& [submit, block] : due) submit(std::move(block));
  }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() {
  std::lock_guard lock(state_->mutex);
  ++state_->pending;
}

void DispatchGroup::leave() {
  state_->leave();
}

void DispatchGroup::async(DispatchQueue& queue, std::function<void()> block) {
  enter();
  queue.async([state = state_, block = std::move(block)] {
    struct Leave {
      State& state;
      ~Leave() { state.leave(); }
    } leave{*state};
    block();
  });
}

void DispatchGroup::notify(DispatchQueue& queue, std::function<void()> block) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->pending > 0) {
      state_->notifications.emplace_back(queue.asyncHandle(), std::move(block));
      return;
    }
  }
  queue.async(std::move(block));
}

void DispatchGroup::wait() {
  detail::BlockingScope blocking;
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->pending == 0; });
}

bool DispatchGroup::wait(Clock::Duration timeout) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->pending == 0) return true;
  }
  detail::BlockingScope blocking;
  detail::ClockDeadline deadline(timeout, [state = state_] {
    std::lock_guard lock(state->mutex);
    state->cv.notify_all();
  });
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->pending == 0 || deadline.expired(); });
  return state_->pending == 0;
}

}  // namespace quendix
