#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Subscription.h"

namespace quendix {

struct Notification {
  std::string name;
  // Who posted it, when the observer cares; compared by address only.
  const void* object = nullptr;
  std::map<std::string, std::any> userInfo;
};

// Named posts delivered synchronously on the posting thread, to the
// observers of that name in the order they were added. Thread-safe; an
// observer may remove itself or others while a post is delivered (one
// removed during a post is not called later in it). Removal does not wait
// for a call that another thread's post has already begun.
class NotificationCenter {
 public:
  using ObserverToken = std::uint64_t;
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();

  ObserverToken addObserver(const std::string& name, Handler handler);
  void removeObserver(ObserverToken token);
  // Adds an observer that is removed when the subscription ends.
  [[nodiscard]] Subscription observe(const std::string& name, Handler handler);

  void post(const Notification& notification);
  void post(const std::string& name, std::map<std::string, std::any> userInfo = {},
            const void* object = nullptr);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
