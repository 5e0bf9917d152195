#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/BlockingScope.h"
#include "foundation/ThreadName.h"

namespace quendix {
namespace detail {

struct QueueCore;

}  // namespace detail

namespace {

// How long an idle worker waits for more work before its thread ends. Too
// short and a queue that receives a block every few milliseconds creates a
// thread per block; too long and idle queues keep threads around for nothing.
constexpr auto kIdleLinger = std::chrono::milliseconds(200);

// How many blocks of a concurrent queue run at once while none of them
// waits. Blocks that wait through the kit (sync, semaphores, groups, sleeps,
// task results) do not count, so waiting never starves the queue; this
// only bounds the threads a burst of busy blocks can create. At least four,
// so that a machine with one or two cores still overlaps blocks that do
// short I/O.
std::size_t concurrentWidth() {
  static const std::size_t width = std::max(4u, std::thread::hardware_concurrency());
  return width;
}

[[noreturn]] void fatal(const char* message, const std::string& label) {
  std::fprintf(stderr, "quendix: %s (queue \"%s\")\n", message, label.c_str());
  std::fflush(stderr);
  std::abort();
}

using QueueSet = std::vector<const detail::QueueCore*>;

// The queues the calling thread serves: the queue whose block it runs, plus
// those inherited from a thread waiting for that block in `sync`.
thread_local QueueSet tlsCurrentQueues;
// The concurrent queue whose block this thread runs, for BlockingScope.
thread_local detail::QueueCore* tlsPoolQueue = nullptr;
thread_local int tlsBlockingDepth = 0;

std::atomic<std::thread::id> mainThreadId{};

bool onMainThread() {
  return mainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

std::mutex wakeHookMutex;
std::shared_ptr<std::function<void()>> wakeHook;

}  // namespace

namespace detail {

struct QueueItem {
  std::function<void()> block;
  bool barrier = false;
  // Queues of the thread that waits for this block in `sync`.
  std::shared_ptr<const QueueSet> inherited;
};

// The shared state of a queue. A serial queue is a concurrent queue whose
// every block is a barrier: it waits for the block before it and runs alone.
struct QueueCore : std::enable_shared_from_this<QueueCore> {
  QueueCore(std::string label, DispatchQueue::Kind kind, bool isMain)
      : label(std::move(label)), kind(kind), isMain(isMain) {}

  const std::string label;
  const DispatchQueue::Kind kind;
  const bool isMain;  // no workers: drained by the main thread

  std::mutex mutex;
  std::condition_variable workAvailable;  // idle workers, or the main loop
  std::deque<QueueItem> items;
  std::size_t running = 0;  // blocks started and not finished
  std::size_t active = 0;   // running blocks that are not waiting
  bool barrierRunning = false;
  std::size_t threads = 0;  // worker threads alive
  std::size_t idle = 0;     // of which waiting for work
  bool abandoned = false;   // the last handle is gone: end threads once empty

  // Precondition for all *Locked members: `mutex` held.
  bool canStartFrontLocked() const {
    if (items.empty() || barrierRunning) return false;
    if (items.front().barrier) return running == 0;
    return active < concurrentWidth();
  }

  // Makes sure a worker takes the front block when it can start.
  void dispatchLocked() {
    if (isMain || !canStartFrontLocked()) return;
    if (idle > 0) {
      workAvailable.notify_one();
      return;
    }
    ++threads;
    try {
      std::thread([self = shared_from_this()] { self->work(); }).detach();
    } catch (...) {
      --threads;
      throw;
    }
  }

  void enqueue(QueueItem item) {
    std::unique_lock lock(mutex);
    items.push_back(std::move(item));
    if (!isMain) {
      dispatchLocked();
      return;
    }
    workAvailable.notify_all();
    lock.unlock();
    std::shared_ptr<std::function<void()>> hook;
    {
      std::lock_guard hookLock(wakeHookMutex);
      hook = wakeHook;
    }
    if (hook && *hook) (*hook)();
  }

  void work() {
    nameCurrentThread(label);
    std::unique_lock lock(mutex);
    for (;;) {
      if (!canStartFrontLocked()) {
        if (abandoned) break;
        ++idle;
        bool ready = workAvailable.wait_for(lock, kIdleLinger,
                                            [&] { return canStartFrontLocked() || abandoned; });
        --idle;
        if (!ready || !canStartFrontLocked()) break;
      }
      QueueItem item = std::move(items.front());
      items.pop_front();
      bool barrier = item.barrier;
      ++running;
      ++active;
      barrierRunning = barrier;
      dispatchLocked();  // the next block may start too
      lock.unlock();
      run(item, this);
      item = QueueItem{};  // captures die outside the lock: they may post here
      lock.lock();
      --running;
      --active;
      if (barrier) barrierRunning = false;
    }
    --threads;
  }

  // Runs one block with this queue (and the inherited ones) current.
  void run(QueueItem& item, QueueCore* pool) {
    QueueSet saved = std::move(tlsCurrentQueues);
    tlsCurrentQueues = item.inherited ? *item.inherited : QueueSet{};
    tlsCurrentQueues.push_back(this);
    QueueCore* savedPool = std::exchange(tlsPoolQueue, pool);
    try {
      item.block();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quendix: a block threw: %s\n", e.what());
      fatal("an exception escaped an async block", label);
    } catch (...) {
      fatal("an exception escaped an async block", label);
    }
    tlsPoolQueue = savedPool;
    tlsCurrentQueues = std::move(saved);
  }

  bool isCurrent() const {
    if (isMain && onMainThread()) return true;
    return std::find(tlsCurrentQueues.begin(), tlsCurrentQueues.end(), this) !=
           tlsCurrentQueues.end();
  }
};

}  // namespace detail

struct DispatchQueue::Impl : detail::QueueCore {
  using QueueCore::QueueCore;
};

namespace {

// What a thread that waits in `sync` hands to the block it waits for.
std::shared_ptr<const QueueSet> currentQueueSet(const detail::QueueCore* mainQueue) {
  QueueSet set = tlsCurrentQueues;
  if (onMainThread() && std::find(set.begin(), set.end(), mainQueue) == set.end()) {
    set.push_back(mainQueue);
  }
  return std::make_shared<const QueueSet>(std::move(set));
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, Kind kind)
    : impl_(std::make_shared<Impl>(std::move(label), kind, false)) {}

DispatchQueue::DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

DispatchQueue::~DispatchQueue() {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  impl_->abandoned = true;
  impl_->workAvailable.notify_all();
}

const std::string& DispatchQueue::label() const {
  return impl_->label;
}

DispatchQueue::Kind DispatchQueue::kind() const {
  return impl_->kind;
}

void DispatchQueue::submit(std::function<void()> block, bool barrier) {
  impl_->enqueue(detail::QueueItem{std::move(block), barrier || impl_->kind == Kind::serial, {}});
}

void DispatchQueue::submitAndWait(const std::function<void()>& block, bool barrier) {
  bool serialised = barrier || impl_->kind == Kind::serial;
  if (serialised && isCurrent()) {
    fatal(
        "sync onto a serial queue (or a barrier) from a block of that same queue deadlocks; "
        "use performOn, which runs inline when already on the queue",
        impl_->label);
  }
  struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  } completion;
  detail::QueueItem item;
  item.barrier = serialised;
  item.inherited = currentQueueSet(main().impl_.get());
  item.block = [&block, &completion] {
    std::exception_ptr error;
    try {
      block();
    } catch (...) {
      error = std::current_exception();
    }
    // Notify under the lock: the waiter destroys `completion` once it sees
    // `done`, which it can only do after we unlock.
    std::lock_guard lock(completion.mutex);
    completion.error = error;
    completion.done = true;
    completion.cv.notify_all();
  };
  impl_->enqueue(std::move(item));
  {
    detail::BlockingScope blocking;
    std::unique_lock lock(completion.mutex);
    completion.cv.wait(lock, [&] { return completion.done; });
  }
  if (completion.error) std::rethrow_exception(completion.error);
}

void DispatchQueue::async(std::function<void()> block) {
  submit(std::move(block), false);
}

void DispatchQueue::sync(const std::function<void()>& block) {
  submitAndWait(block, false);
}

void DispatchQueue::asyncBarrier(std::function<void()> block) {
  submit(std::move(block), true);
}

void DispatchQueue::syncBarrier(const std::function<void()>& block) {
  submitAndWait(block, true);
}

void DispatchQueue::asyncAfter(Clock::Duration delay, std::function<void()> block) {
  if (delay <= Clock::Duration::zero()) {
    async(std::move(block));
    return;
  }
  Clock& clock = Clock::current();
  bool serial = impl_->kind == Kind::serial;
  clock.schedule(clock.now() + delay, [impl = impl_, serial, block = std::move(block)]() mutable {
    impl->enqueue(detail::QueueItem{std::move(block), serial, {}});
  });
}

std::function<void(std::function<void()>)> DispatchQueue::asyncHandle() const {
  bool serial = impl_->kind == Kind::serial;
  return [impl = impl_, serial](std::function<void()> block) {
    impl->enqueue(detail::QueueItem{std::move(block), serial, {}});
  };
}

bool DispatchQueue::isCurrent() const {
  return impl_->isCurrent();
}

DispatchQueue& DispatchQueue::main() {
  // Never destroyed: blocks may be posted to it from other threads while
  // the process exits.
  static DispatchQueue* queue =
      new DispatchQueue(std::make_shared<Impl>("main", Kind::serial, true));
  return *queue;
}

void DispatchQueue::setMainQueueWakeHook(std::function<void()> wake) {
  auto hook = wake ? std::make_shared<std::function<void()>>(std::move(wake)) : nullptr;
  std::lock_guard lock(wakeHookMutex);
  wakeHook = std::move(hook);
}

void DispatchQueue::becomeMainThread() {
  mainThreadId.store(std::this_thread::get_id(), std::memory_order_release);
}

bool DispatchQueue::runNextMainBlock(std::chrono::steady_clock::time_point waitUntil) {
  Impl& core = *main().impl_;
  detail::QueueItem item;
  {
    std::unique_lock lock(core.mutex);
    if (core.items.empty()) {
      if (waitUntil <= std::chrono::steady_clock::now()) return false;
      if (!core.workAvailable.wait_until(lock, waitUntil, [&] { return !core.items.empty(); })) {
        return false;
      }
    }
    item = std::move(core.items.front());
    core.items.pop_front();
  }
  core.run(item, nullptr);
  return true;
}

std::size_t DispatchQueue::drainMainQueue() {
  becomeMainThread();
  Impl& core = *main().impl_;
  std::size_t pending;
  {
    std::lock_guard lock(core.mutex);
    pending = core.items.size();
  }
  // Only the blocks pending now: those they post woke the hook again, so
  // the event loop comes back for them after handling its other events.
  std::size_t ran = 0;
  while (ran < pending && runNextMainBlock({})) ++ran;
  return ran;
}

void performOn(DispatchQueue& queue, const std::function<void()>& block) {
  if (queue.isCurrent()) {
    block();
  } else {
    queue.sync(block);
  }
}

namespace detail {

void checkOnQueue(const DispatchQueue& queue, const char* function) {
  if (queue.isCurrent()) return;
  std::fprintf(stderr,
               "quendix: queue affinity violated: %s must run on \"%s\" (the state it touches "
               "belongs to that queue); hop there with performOn or async\n",
               function, queue.label().c_str());
  std::fflush(stderr);
  std::abort();
}

// MARK: - BlockingScope

BlockingScope::BlockingScope() {
  if (tlsBlockingDepth++ > 0) return;
  QueueCore* queue = tlsPoolQueue;
  if (!queue || queue->kind != DispatchQueue::Kind::concurrent) return;
  queue_ = queue;
  std::lock_guard lock(queue->mutex);
  --queue->active;
  queue->dispatchLocked();
}

BlockingScope::~BlockingScope() {
  --tlsBlockingDepth;
  if (!queue_) return;
  auto* queue = static_cast<QueueCore*>(queue_);
  std::lock_guard lock(queue->mutex);
  ++queue->active;
}

}  // namespace detail
}  // namespace quendix
