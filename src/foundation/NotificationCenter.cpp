#include "foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace quendix {

struct NotificationCenter::State {
  // An observer stays alive while a post that picked it is delivering, so
  // removing it mid-post never destroys a running handler; `active` makes
  // the rest of that post skip it.
  struct Observer {
    ObserverToken token;
    std::string name;
    Handler handler;
    std::atomic<bool> active{true};
    Observer(ObserverToken t, std::string n, Handler h)
        : token(t), name(std::move(n)), handler(std::move(h)) {}
  };

  std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;  // in order of addition; guarded by mutex
  ObserverToken nextToken = 1;                       // guarded by mutex

  void remove(ObserverToken token) {
    std::shared_ptr<Observer> removed;  // destroyed after the lock is released
    std::lock_guard lock(mutex);
    for (auto it = observers.begin(); it != observers.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->active.store(false, std::memory_order_release);
        removed = std::move(*it);
        observers.erase(it);
        return;
      }
    }
  }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
  std::vector<std::shared_ptr<State::Observer>> observers;
  {
    std::lock_guard lock(state_->mutex);
    observers.swap(state_->observers);
  }
  for (auto& observer : observers) observer->active.store(false, std::memory_order_release);
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const std::string& name,
                                                                  Handler handler) {
  std::lock_guard lock(state_->mutex);
  const ObserverToken token = state_->nextToken++;
  state_->observers.push_back(std::make_shared<State::Observer>(token, name, std::move(handler)));
  return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
  state_->remove(token);
}

Subscription NotificationCenter::observe(const std::string& name, Handler handler) {
  const ObserverToken token = addObserver(name, std::move(handler));
  return Subscription([weak = std::weak_ptr<State>(state_), token] {
    if (auto state = weak.lock()) state->remove(token);
  });
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<State::Observer>> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& observer : state_->observers) {
      if (observer->name == notification.name) targets.push_back(observer);
    }
  }
  for (const auto& observer : targets) {
    if (observer->active.load(std::memory_order_acquire)) observer->handler(notification);
  }
}

void NotificationCenter::post(const std::string& name, std::map<std::string, std::any> userInfo,
                              const void* object) {
  post(Notification{name, object, std::move(userInfo)});
}

}  // namespace quendix
