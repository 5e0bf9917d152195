#pragma once

#include <functional>

#include "foundation/Subscription.h"

namespace quendix {

// Calls `handler` on the main thread each time the program becomes the
// active application, until the subscription ends. Needs a QGuiApplication.
Subscription observeApplicationActivation(std::function<void()> handler);

}  // namespace quendix
