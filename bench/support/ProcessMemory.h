#pragma once

// Memory of running processes, read from /proc/<pid>/smaps mapping by
// mapping, sampled on a thread of its own while the processes run, the peak
// of each figure kept.
//
// Two figures hold on a shared machine, whatever else runs:
//   anonymous  pages backed by no file (heaps, stacks, pictures, encoder
//              planes): "Anonymous"
//   footprint  the pages the processes wrote themselves (private dirty:
//              heaps, stacks, pictures, the libraries' written data) + every
//              page of their own executable file + their X shared memory
//              (MIT-SHM segments they attached, which the X server maps
//              too), the last two counted once over the group. Libraries'
//              clean pages are left out: they count as private or shared
//              depending on what else maps them.
// PSS (a shared page split among the processes mapping it) and private pages
// move with the neighbours: a library page is shared while other programs
// map it, private once they have ended. They stand beside the two, as does
// RSS (every shared page counted in full).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quendix::bench {

struct Memory {
  double anonMB = 0;
  double footprintMB = 0;
  double pssMB = 0;
  double privateMB = 0;
  double rssMB = 0;
  double xShmMB = 0;  // of the footprint: X shared memory

  Memory& operator+=(const Memory& other) {
    anonMB += other.anonMB;
    footprintMB += other.footprintMB;
    pssMB += other.pssMB;
    privateMB += other.privateMB;
    rssMB += other.rssMB;
    xShmMB += other.xShmMB;
    return *this;
  }
  // Each figure's own peak (they need not peak at the same moment).
  void raiseTo(const Memory& other) {
    anonMB = std::max(anonMB, other.anonMB);
    footprintMB = std::max(footprintMB, other.footprintMB);
    pssMB = std::max(pssMB, other.pssMB);
    privateMB = std::max(privateMB, other.privateMB);
    rssMB = std::max(rssMB, other.rssMB);
    xShmMB = std::max(xShmMB, other.xShmMB);
  }
};

// X shared memory as a client maps it: System V segments (what MIT-SHM
// attaches by id) and the segments the X server makes and hands over.
inline bool isXSharedMemory(const std::string& path) {
  return path.starts_with("/SYSV") || path.starts_with("/memfd:xorg") ||
         path.starts_with("/memfd:xshmfence");
}

// One process's figures now; none once it has ended. Its footprint takes
// every page of its executable's and its X shared memory's mappings unless
// `counted` (over a group of processes) already holds them; then only what
// it wrote into them.
inline std::optional<Memory> processMemory(pid_t pid, std::set<std::string>* counted = nullptr) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string exe;
  {
    char target[4096];
    const ssize_t n = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) exe.assign(target, static_cast<std::size_t>(n));
  }
  std::ifstream in(proc + "/smaps");
  if (!in) return std::nullopt;
  std::set<std::string> own;
  if (!counted) counted = &own;
  Memory m;
  bool any = false;
  std::string key;     // of the mapping being read, when its pages count once
  bool xShm = false;   // the mapping is X shared memory
  double rssKB = 0;    // the mapping's pages so far
  double dirtyKB = 0;  // of them written by this process alone
  const auto endMapping = [&] {
    // The first process of the group to map the file or segment counts all
    // of its pages, the others only what they wrote into it.
    const double kb = !key.empty() && counted->insert(key).second ? rssKB : dirtyKB;
    m.footprintMB += kb / 1024.0;
    if (xShm) m.xShmMB += kb / 1024.0;
    key.clear();
    xShm = false;
    rssKB = dirtyKB = 0;
  };
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    // A mapping's header: "start-end perms offset dev inode [path]".
    const auto space = line.find(' ');
    if (space != std::string::npos && (colon == std::string::npos || colon > space)) {
      endMapping();
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode, path;
      fields >> range >> perms >> offset >> dev >> inode;
      std::getline(fields >> std::ws, path);
      if (!exe.empty() && path == exe) {
        key = "exe " + dev + " " + inode + " " + offset;
      } else if (isXSharedMemory(path)) {
        key = "shm " + dev + " " + inode + " " + offset + " " + path;
        xShm = true;
      }
      continue;
    }
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    const double kb = std::atof(line.c_str() + colon + 1);
    if (name == "Rss") {
      m.rssMB += kb / 1024.0;
      rssKB += kb;
      any = true;
    } else if (name == "Pss") {
      m.pssMB += kb / 1024.0;
    } else if (name == "Private_Clean") {
      m.privateMB += kb / 1024.0;
    } else if (name == "Private_Dirty") {
      m.privateMB += kb / 1024.0;
      dirtyKB += kb;
    } else if (name == "Anonymous") {
      m.anonMB += kb / 1024.0;
    }
  }
  endMapping();
  if (!any) return std::nullopt;
  return m;
}

// Samples groups of processes every period; each group's figures are the
// sums over its processes at one moment (its own executable and X shared
// memory counted once), and its peak the largest such sum. A group is
// followed while the caller holds its handle.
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
    // Reads the processes once now (before the caller lets them end); the
    // figures of that moment.
    std::optional<Memory> sample() {
      Memory sum;
      bool any = false;
      std::set<std::string> counted;
      for (const pid_t pid : pids_)
        if (const auto m = processMemory(pid, &counted)) {
          sum += *m;
          any = true;
        }
      if (!any) return std::nullopt;
      std::lock_guard lock(mutex_);
      peak_.raiseTo(sum);
      ++samples_;
      return sum;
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
