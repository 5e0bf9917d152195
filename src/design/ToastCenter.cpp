#include "design/ToastCenter.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

namespace quendix::design {

namespace {
constexpr double kLongestWaitSeconds = 1e9;
constexpr std::string_view kKindNames[] = {"neutral", "success", "info",
                                           "warning", "error",   "loading"};
}  // namespace

std::string_view rawValue(ToastKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<ToastKind> toastKind(std::string_view raw) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kKindNames[i] == raw) return static_cast<ToastKind>(i);
  return std::nullopt;
}

// A pending auto-close on the clock that was in force when it was armed.
// Cancelling removes the clock's timer; the flag covers a timer that has
// fired but whose block has not yet run on the main queue.
struct ToastCenter::Timer {
  Clock* clock = nullptr;
  Clock::TimerId clockTimer = 0;
  std::atomic<bool> cancelled{false};

  void cancel() {
    cancelled = true;
    if (clockTimer != 0) clock->cancel(clockTimer);
  }
};

ToastCenter::ToastCenter(Announcer& announcer, std::size_t maxVisible)
    : announcer_(announcer), maxVisible_(maxVisible), self_(std::make_shared<ToastCenter*>(this)) {}

ToastCenter::~ToastCenter() {
  for (auto& [id, timer] : timers_) timer->cancel();
}

Subscription ToastCenter::subscribe(std::function<void()> changed) {
  return changed_.connect(std::move(changed));
}

std::optional<double> ToastCenter::defaultDuration(const Toast& toast) {
  if (toast.kind == ToastKind::loading) return std::nullopt;
  // A toast with its action button waits for the user: the path or link it
  // offers to copy is of no use once it has gone.
  if (toast.action && toast.actionTitle) return std::nullopt;
  return toast.action ? 8.0 : 4.0;
}

ToastId ToastCenter::show(ToastKind kind, std::string title, std::optional<std::string> message,
                          std::optional<std::string> actionTitle,
                          std::optional<double> durationSeconds, std::function<void()> action) {
  Toast toast{nextId_++,        kind, std::move(title), std::move(message), std::move(actionTitle),
              std::move(action)};
  const ToastId id = toast.id;
  toasts_.push_back(toast);
  changed_.emit();
  while (toasts_.size() > maxVisible_) {
    const ToastId oldest = toasts_.front().id;
    cancelTimer(oldest);
    std::erase_if(toasts_, [&](const Toast& t) { return t.id == oldest; });
    changed_.emit();
  }
  announce(toast);
  std::optional<double> delay;
  if (kind != ToastKind::loading)
    delay = durationSeconds ? durationSeconds : defaultDuration(toast);
  scheduleDismiss(id, delay);
  return id;
}

void ToastCenter::cancelTimer(ToastId id) {
  if (auto it = timers_.find(id); it != timers_.end()) {
    it->second->cancel();
    timers_.erase(it);
  }
}

void ToastCenter::scheduleDismiss(ToastId id, std::optional<double> afterSeconds) {
  cancelTimer(id);
  // A wait beyond any session is no wait at all; converting it would overflow.
  if (!afterSeconds || *afterSeconds > kLongestWaitSeconds) return;
  auto timer = std::make_shared<Timer>();
  timer->clock = &Clock::current();
  const auto delay = std::chrono::duration_cast<Clock::Duration>(
      std::chrono::duration<double>(*afterSeconds > 0 ? *afterSeconds : 0.0));
  std::weak_ptr<ToastCenter*> weak = self_;
  auto workItem = [weak, timer, id] {
    if (timer->cancelled) return;
    // One turn later: the fired timer does not touch the centre itself, so
    // a pause in between does not keep the toast.
    DispatchQueue::main().async([weak, id] {
      if (auto self = weak.lock()) (*self)->dismiss(id);
    });
  };
  if (delay <= Clock::Duration::zero())
    DispatchQueue::main().async(workItem);
  else
    timer->clockTimer = timer->clock->schedule(
        timer->clock->now() + delay, [workItem] { DispatchQueue::main().async(workItem); });
  timers_[id] = timer;
}

void ToastCenter::dismiss(ToastId id) {
  cancelTimer(id);
  const auto before = toasts_.size();
  std::erase_if(toasts_, [&](const Toast& t) { return t.id == id; });
  if (toasts_.size() != before) changed_.emit();
}

void ToastCenter::pauseDismiss(ToastId id) {
  cancelTimer(id);
}

void ToastCenter::resumeDismiss(ToastId id) {
  auto it =
      std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& t) { return t.id == id; });
  if (it == toasts_.end() || it->kind == ToastKind::loading) return;
  scheduleDismiss(id, defaultDuration(*it));
}

void ToastCenter::performAction(ToastId id) {
  auto it =
      std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& t) { return t.id == id; });
  if (it == toasts_.end()) return;
  // The closure may post or close toasts itself: keep it out of the list.
  const std::function<void()> action = it->action;
  if (action) action();
  dismiss(id);
}

void ToastCenter::announce(const Toast& toast) {
  std::string text = toast.title;
  if (toast.message) text += ". " + *toast.message;
  announcer_.announce(text, Announcer::Priority::high);
}

}  // namespace quendix::design
