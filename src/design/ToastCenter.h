#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/Announcer.h"
#include "foundation/Signal.h"
#include "foundation/Subscription.h"

namespace quendix::design {

enum class ToastKind { neutral, success, info, warning, error, loading };
std::string_view rawValue(ToastKind kind);
std::optional<ToastKind> toastKind(std::string_view rawValue);

using ToastId = std::uint64_t;

// One notice. Two toasts are the same toast when their ids are equal.
struct Toast {
  ToastId id = 0;
  ToastKind kind = ToastKind::neutral;
  std::string title;
  std::optional<std::string> message;
  std::optional<std::string> actionTitle;
  std::function<void()> action;

  friend bool operator==(const Toast& a, const Toast& b) { return a.id == b.id; }
};

// The toasts a window shows, oldest first, with each one's auto-close timer
// and the limit of how many show at once (a new toast beyond it drops the
// oldest). A toast closes by itself after 4 s, or 8 s when it has an action
// closure without a button title, or after the duration given to `show`; a
// loading toast never does, nor one that shows its action button: that one
// stays until its action is used or it is dismissed. The
// timers run on the main queue through the clock in force, and a fired timer
// closes its toast one turn of the main queue later. Every new toast is
// announced as "title. message".
//
// Main thread only. Listeners hear of each change of the list after it.
// Pending timers hold the centre weakly: destroying it leaves them to fire
// into nothing.
class ToastCenter {
 public:
  explicit ToastCenter(Announcer& announcer, std::size_t maxVisible = 3);
  ~ToastCenter();
  ToastCenter(const ToastCenter&) = delete;
  ToastCenter& operator=(const ToastCenter&) = delete;

  const std::vector<Toast>& toasts() const { return toasts_; }
  [[nodiscard]] Subscription subscribe(std::function<void()> changed);

  // `durationSeconds` absent: the default; zero or negative: closes on the
  // next turn of the main queue, never inside `show`.
  ToastId show(ToastKind kind, std::string title, std::optional<std::string> message = {},
               std::optional<std::string> actionTitle = {},
               std::optional<double> durationSeconds = {}, std::function<void()> action = {});
  void dismiss(ToastId id);
  // Replaces the id's pending timer (with none when `afterSeconds` is absent).
  void scheduleDismiss(ToastId id, std::optional<double> afterSeconds);
  // The pointer rests on the toast: no timer until `resumeDismiss`.
  void pauseDismiss(ToastId id);
  // The pointer left: a fresh timer of the default duration (a duration
  // given to `show` is not remembered).
  void resumeDismiss(ToastId id);
  // The action button: runs the toast's action, then closes the toast. A
  // toast that is already gone runs nothing, so the action runs once.
  void performAction(ToastId id);

  // 4 s, 8 s with an action closure alone, none with an action button or
  // for loading.
  static std::optional<double> defaultDuration(const Toast& toast);

 private:
  struct Timer;
  void cancelTimer(ToastId id);
  void announce(const Toast& toast);

  Announcer& announcer_;
  std::size_t maxVisible_;
  ToastId nextId_ = 1;
  std::vector<Toast> toasts_;
  std::map<ToastId, std::shared_ptr<Timer>> timers_;
  Signal<> changed_;
  std::shared_ptr<ToastCenter*> self_;
};

}  // namespace quendix::design
