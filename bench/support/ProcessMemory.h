#pragma once

// Memory of running processes as the kernel splits it: proportional set
// size (a shared page counted once, split among the processes that map it)
// and private pages, from /proc/<pid>/smaps_rollup, sampled on a thread of
// its own while the processes run, the peak of each sum kept.
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quendix::bench {

struct Memory {
  double pssMB = 0;
  double privateMB = 0;
  double rssMB = 0;

  Memory& operator+=(const Memory& other) {
    pssMB += other.pssMB;
    privateMB += other.privateMB;
    rssMB += other.rssMB;
    return *this;
  }
  // Each figure's own peak (they need not peak at the same moment).
  void raiseTo(const Memory& other) {
    pssMB = std::max(pssMB, other.pssMB);
    privateMB = std::max(privateMB, other.privateMB);
    rssMB = std::max(rssMB, other.rssMB);
  }
};

// One process's figures now; none once it has ended.
inline std::optional<Memory> processMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return std::nullopt;
  Memory m;
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const double mb = std::atof(line.c_str() + colon + 1) / 1024.0;
    if (key == "Rss") {
      m.rssMB = mb;
      any = true;
    } else if (key == "Pss") {
      m.pssMB = mb;
    } else if (key == "Private_Clean" || key == "Private_Dirty") {
      m.privateMB += mb;
    }
  }
  if (!any) return std::nullopt;
  return m;
}

// Samples groups of processes every period; each group's figures are the
// sums over its processes at one moment, and its peak the largest such sum.
// A group is followed while the caller holds its handle.
class MemorySampler {
 public:
  class Group {
   public:
    explicit Group(std::vector<pid_t> pids) : pids_(std::move(pids)) {}
    Memory peak() const {
      std::lock_guard lock(mutex_);
      return peak_;
    }
    int samples() const {
      std::lock_guard lock(mutex_);
      return samples_;
    }
    // Reads the processes once now (before the caller lets them end).
    void sample() {
      Memory sum;
      bool any = false;
      for (const pid_t pid : pids_)
        if (const auto m = processMemory(pid)) {
          sum += *m;
          any = true;
        }
      if (!any) return;
      std::lock_guard lock(mutex_);
      peak_.raiseTo(sum);
      ++samples_;
    }

   private:
    const std::vector<pid_t> pids_;
    mutable std::mutex mutex_;
    Memory peak_;
    int samples_ = 0;
  };

  explicit MemorySampler(std::chrono::milliseconds period) : period_(period) {
    thread_ = std::thread([this] { loop(); });
  }
  ~MemorySampler() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  MemorySampler(const MemorySampler&) = delete;
  MemorySampler& operator=(const MemorySampler&) = delete;

  std::shared_ptr<Group> follow(std::vector<pid_t> pids) {
    auto group = std::make_shared<Group>(std::move(pids));
    group->sample();
    std::lock_guard lock(mutex_);
    groups_.push_back(group);
    return group;
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      std::vector<std::shared_ptr<Group>> live;
      std::erase_if(groups_, [](const auto& g) { return g.expired(); });
      for (const auto& g : groups_)
        if (auto group = g.lock()) live.push_back(std::move(group));
      lock.unlock();
      for (const auto& group : live) group->sample();
      live.clear();
      lock.lock();
      wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
  }

  const std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::weak_ptr<Group>> groups_;
  std::thread thread_;
};

}  // namespace quendix::bench
