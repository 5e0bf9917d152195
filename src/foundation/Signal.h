#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "foundation/Subscription.h"

namespace quendix {

// A list of handlers called, in the order they connected, on the thread
// that emits. Safe to use from several threads; a handler may disconnect
// itself or others while the signal is emitting (a handler removed during an
// emission is not called afterwards in it), and handlers connected during an
// emission are first called by the next one. A Subscription may outlive its
// Signal. Ending a subscription does not wait for a call of its handler
// that another thread's emission has already begun, so a handler used
// across threads captures what it touches by shared ownership, not `this`.
template <typename... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal();
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription connect(Handler handler);
  void emit(Args... args) const;
  std::size_t handlerCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix

#include "foundation/Signal-inl.h"
