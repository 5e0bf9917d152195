#include "capture/screen/OwnWindowRegistry.h"

#include <map>

namespace quendix {

struct OwnWindowRegistry::State {
  std::mutex mutex;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::pair<NumberFunction, VisibleFunction>> entries;
};

OwnWindowRegistry::OwnWindowRegistry() : state_(std::make_shared<State>()) {}
OwnWindowRegistry::~OwnWindowRegistry() = default;

Subscription OwnWindowRegistry::add(NumberFunction windowNumber, VisibleFunction isVisible) {
  std::uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
    state_->entries.emplace(id, std::make_pair(std::move(windowNumber), std::move(isVisible)));
  }
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, id] {
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      state->entries.erase(id);
    }
  });
}

std::vector<OwnWindowRegistry::Window> OwnWindowRegistry::windows() const {
  std::vector<std::pair<NumberFunction, VisibleFunction>> entries;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [id, entry] : state_->entries) entries.push_back(entry);
  }
  // The toolkit is asked outside the lock: a window may register another.
  std::vector<Window> out;
  for (const auto& [number, visible] : entries) {
    out.push_back(Window{number ? number() : 0, visible ? visible() : false});
  }
  return out;
}

}  // namespace quendix
