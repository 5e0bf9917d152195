#pragma once

#include <chrono>
#include <functional>

namespace quendix::test {

// Polls `condition` until it holds or `timeout` has passed; answers whether it
// held. For conditions that another thread or process makes true and that
// give no signal to wait on.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace quendix::test
