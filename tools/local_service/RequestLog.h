#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "local_service/RecordedRequest.h"

namespace quendix::local_service {

// Every request the service received, in memory for tests and on disk
// (<data>/requests/<number>.json, with the body beside it) for a person
// looking at what the client sent. The numbers on disk go on after those an
// earlier run left in the folder; the sequence numbers start at 1. On disk,
// the values of Authorization and Cookie headers are replaced by
// "[REDACTED]".
//
// Also counts requests in flight and the connections seen, so tests can
// check a client's connection limits and reuse. Thread-safe.
class RequestLog {
 public:
  explicit RequestLog(std::filesystem::path folder);

  // Records `request` (giving it its sequence number) and returns it.
  RecordedRequest record(RecordedRequest request);
  std::vector<RecordedRequest> all() const;
  // Requests whose path matches `pathRegex` entirely.
  std::vector<RecordedRequest> matching(const std::string& pathRegex) const;
  void clear();

  // In-flight bookkeeping, called by the router around each handler.
  void begin();
  void end();
  int maxInFlight() const;
  // Distinct client connections (address and port) seen since the last
  // `clear`.
  std::size_t connectionCount() const;

 private:
  std::filesystem::path folder_;
  std::uint64_t keptBefore_ = 0;  // records an earlier run left on disk
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::set<std::pair<std::string, int>> connections_;
  std::uint64_t next_ = 1;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
};

}  // namespace quendix::local_service
