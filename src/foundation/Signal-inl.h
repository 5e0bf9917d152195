#pragma once

// Implementation of Signal<Args...>; included from Signal.h only.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace quendix {

template <typename... Args>
struct Signal<Args...>::State {
  // One connected handler. `active` is cleared on disconnect so that an
  // emission already holding a copy of the list skips it; the handler itself
  // lives as long as any such copy, so disconnecting never destroys a
  // handler while it runs.
  struct Slot {
    std::uint64_t id;
    Handler handler;
    std::atomic<bool> active{true};
    Slot(std::uint64_t i, Handler h) : id(i), handler(std::move(h)) {}
  };

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Slot>> slots;  // in connection order; guarded by mutex
  std::uint64_t nextId = 1;                  // guarded by mutex

  void disconnect(std::uint64_t id) {
    std::shared_ptr<Slot> removed;  // released after the lock, in case its handler owns state
    std::lock_guard lock(mutex);
    for (auto it = slots.begin(); it != slots.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->active.store(false, std::memory_order_release);
        removed = std::move(*it);
        slots.erase(it);
        break;
      }
    }
  }
};

template <typename... Args>
Signal<Args...>::Signal() : state_(std::make_shared<State>()) {}

template <typename... Args>
Signal<Args...>::~Signal() {
  // Handlers are dropped with the state once no emission holds them; live
  // Subscriptions only keep a weak reference and do nothing afterwards.
  std::vector<std::shared_ptr<typename State::Slot>> slots;
  {
    std::lock_guard lock(state_->mutex);
    slots.swap(state_->slots);
  }
  for (auto& slot : slots) slot->active.store(false, std::memory_order_release);
}

template <typename... Args>
Subscription Signal<Args...>::connect(Handler handler) {
  std::uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
    state_->slots.push_back(std::make_shared<typename State::Slot>(id, std::move(handler)));
  }
  return Subscription([weak = std::weak_ptr<State>(state_), id] {
    if (auto state = weak.lock()) state->disconnect(id);
  });
}

template <typename... Args>
void Signal<Args...>::emit(Args... args) const {
  // Handlers run outside the lock so that they may connect, disconnect or
  // emit again; the copy fixes who is called by this emission.
  std::vector<std::shared_ptr<typename State::Slot>> slots;
  {
    std::lock_guard lock(state_->mutex);
    slots = state_->slots;
  }
  for (const auto& slot : slots) {
    if (slot->active.load(std::memory_order_acquire)) slot->handler(args...);
  }
}

template <typename... Args>
std::size_t Signal<Args...>::handlerCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->slots.size();
}

}  // namespace quendix
