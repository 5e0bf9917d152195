#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Subscription.h"

namespace quendix {

// The program's own top-level windows (its panels, bars and previews), as
// the window system numbers them, so that the capture can leave them out.
// The toolkit's windows register themselves when they are made and stay
// registered until the returned subscription ends.
//
//   Subscription entry = ownWindows.add(
//       [w] { return static_cast<std::int64_t>(w->winId()); }, [w] { return w->isVisible(); });
//
// The two functions of an entry are called on the main thread only (they
// ask the toolkit). `visibleWindowNumbers` is called there too. Adding and
// removing entries is thread-safe.
class OwnWindowRegistry {
 public:
  using NumberFunction = std::function<std::int64_t()>;
  using VisibleFunction = std::function<bool()>;

  OwnWindowRegistry();
  ~OwnWindowRegistry();
  OwnWindowRegistry(const OwnWindowRegistry&) = delete;
  OwnWindowRegistry& operator=(const OwnWindowRegistry&) = delete;

  [[nodiscard]] Subscription add(NumberFunction windowNumber, VisibleFunction isVisible);

  struct Window {
    std::int64_t number = 0;
    bool visible = false;
  };
  // Main thread: every registered window with its number and visibility now.
  std::vector<Window> windows() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
