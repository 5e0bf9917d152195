#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "foundation/Published.h"
#include "foundation/Subscription.h"

class QWidget;

namespace quendix::launcher {

// A view's subscriptions to model fields: `on` runs `changed` after every
// assignment of any of the fields (not at once). Dropping the watch ends
// them, so a view keeps it as a member. Main thread, like the model.
class LauncherWatch {
 public:
  template <typename... Fields>
  void on(const std::function<void()>& changed, Fields&... fields) {
    (subscriptions_.push_back(fields.subscribeToChanges([changed](const auto&) { changed(); })),
     ...);
  }

 private:
  std::vector<Subscription> subscriptions_;
};

// Replaces `slot`'s widget by a new one: the old one is hidden at once and
// deleted once control is back in the event loop, since the change may come
// from inside one of its own controls.
void replaceWidget(QWidget*& slot, QWidget* replacement);

}  // namespace quendix::launcher
