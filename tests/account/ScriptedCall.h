#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quendix::test {

// One blocking endpoint of a fake service. Each call records its
// arguments and then either runs the standing answer at once, or waits
// until the test answers it (by the index of the call among those still
// waiting). An answer is a function that returns the value or throws.
template <typename T>
class ScriptedCall {
 public:
  using Answer = std::function<T()>;

  T operator()(std::string arguments) {
    std::future<Answer> future;
    {
      std::unique_lock lock(mutex_);
      calls_.push_back(arguments);
      if (standing_) {
        Answer answer = standing_;
        lock.unlock();
        return answer();
      }
      waiting_.emplace_back();
      future = waiting_.back().get_future();
    }
    changed_.notify_all();
    return future.get()();
  }

  // Every later call gets this answer at once.
  void answerAlways(Answer answer) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(answer);
  }
  bool waitForWaiting(std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return waiting_.size() >= count; });
  }
  void answer(std::size_t index, Answer answer) {
    std::promise<Answer> promise;
    {
      std::lock_guard lock(mutex_);
      promise = std::move(waiting_.at(index));
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    promise.set_value(std::move(answer));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Answer standing_;
  std::vector<std::promise<Answer>> waiting_;
  std::vector<std::string> calls_;
};

}  // namespace quendix::test
