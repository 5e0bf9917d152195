#include "upload/multipart/PartUploadGroup.h"

#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "foundation/DispatchSemaphore.h"
#include "foundation/LockedValue.h"
#include "foundation/Task.h"

namespace quendix {

namespace {

struct Outcome {
  std::optional<UploadedPart> part;
  std::exception_ptr error;
};

// Shared with the task threads, which report into it as they end.
struct Mailbox {
  DispatchSemaphore ended{0};
  LockedValue<std::deque<Outcome>> outcomes;
  LockedValue<std::vector<Task<UploadedPart>>> running;
  LockedValue<bool> cancelled{false};

  void cancelAll() {
    cancelled.set(true);
    running.withLock([](auto& tasks) {
      for (const auto& task : tasks) task.cancel();
    });
  }
};

}  // namespace

std::vector<UploadedPart> PartUploadGroup::run(
    std::size_t itemCount, std::size_t width,
    const std::function<PartTask(std::size_t item)>& makeTask, std::stop_token stop) {
  auto mailbox = std::make_shared<Mailbox>();
  std::stop_callback onStop(stop, [mailbox] { mailbox->cancelAll(); });

  std::size_t inFlight = 0;
  std::size_t next = 0;
  std::exception_ptr firstError;
  std::vector<UploadedPart> parts;
  parts.reserve(itemCount);

  auto start = [&](std::size_t item) {
    PartTask body = makeTask(item);
    auto task = Task<UploadedPart>::detached(std::move(body));
    mailbox->running.withLock([&](auto& tasks) {
      std::erase_if(tasks, [](const Task<UploadedPart>& t) { return t.isFinished(); });
      tasks.push_back(task);
    });
    if (mailbox->cancelled.get()) task.cancel();
    ++inFlight;
    task.onFinish([mailbox](const Task<UploadedPart>& finished) {
      Outcome outcome;
      try {
        outcome.part = finished.value();
      } catch (...) {
        outcome.error = std::current_exception();
      }
      mailbox->outcomes.withLock([&](auto& list) { list.push_back(std::move(outcome)); });
      mailbox->ended.signal();
    });
  };
  auto startNext = [&] {
    try {
      start(next++);
    } catch (...) {
      firstError = std::current_exception();
    }
  };

  while (next < itemCount && next < width && !firstError) startNext();
  while (inFlight > 0) {
    if (firstError) mailbox->cancelAll();
    mailbox->ended.wait();
    auto outcome = mailbox->outcomes.withLock([](auto& list) {
      Outcome first = std::move(list.front());
      list.pop_front();
      return first;
    });
    --inFlight;
    if (outcome.error) {
      if (!firstError) firstError = outcome.error;
      continue;
    }
    if (firstError) continue;
    parts.push_back(std::move(*outcome.part));
    if (next < itemCount) startNext();
  }
  if (firstError) std::rethrow_exception(firstError);
  return parts;
}

}  // namespace quendix
