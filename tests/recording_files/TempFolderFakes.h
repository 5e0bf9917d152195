#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "recording_files/PendingUploadRecovery.h"
#include "recording_files/ProcessExecutableLookup.h"

namespace quendix::test {

// A pending-upload store that answers from sets and records what it was
// handed.
class FakePendingUploadStore final : public PendingUploadRecovery {
 public:
  bool hasLocalCopy(const std::string& recordingId) override {
    std::lock_guard lock(mutex);
    return localCopies.count(recordingId) != 0;
  }
  bool recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                   const std::filesystem::path& directory) override {
    std::lock_guard lock(mutex);
    recovered.push_back({marker, directory});
    return refused.count(marker.recordingId) == 0;
  }

  struct Recovery {
    RecordingSessionMarker marker;
    std::filesystem::path directory;
  };
  std::mutex mutex;
  std::set<std::string> localCopies;
  std::set<std::string> refused;  // recoverInterruptedRecording answers false
  std::vector<Recovery> recovered;
};

// Processes by id; this process is `self`.
class FakeProcesses final : public ProcessExecutableLookup {
 public:
  std::optional<std::filesystem::path> executableOf(std::int32_t pid) const override {
    auto it = running.find(pid);
    if (it == running.end()) return std::nullopt;
    return it->second;
  }
  std::int32_t currentProcessId() const override { return self; }

  std::int32_t self = 1000;
  std::map<std::int32_t, std::filesystem::path> running = {
      {1000, "/opt/quendix/bin/quendix-recorder"}};
};

}  // namespace quendix::test
