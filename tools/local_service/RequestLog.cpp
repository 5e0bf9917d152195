#include "local_service/RequestLog.h"

#include <cstdio>
#include <regex>

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "local_service/DataFiles.h"

namespace quendix::local_service {

namespace {

bool isSecretHeader(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "authorization" || lower == "cookie";
}

}  // namespace

RequestLog::RequestLog(std::filesystem::path folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) keptBefore_ = nextNumberAfter(folder_, "") - 1;
}

RecordedRequest RequestLog::record(RecordedRequest request) {
  {
    std::lock_guard lock(mutex_);
    request.sequence = next_++;
    requests_.push_back(request);
    connections_.emplace(request.remoteAddress, request.remotePort);
  }
  if (folder_.empty()) return request;
  try {
    json::Json meta;
    meta["sequence"] = request.sequence;
    meta["method"] = request.method;
    meta["path"] = request.path;
    meta["query"] = request.query;
    meta["received_at"] = json::formatISO8601(request.receivedAt);
    json::Json headers = json::Json::array();
    for (const auto& [name, value] : request.headers) {
      headers.push_back({name, isSecretHeader(name) ? std::string("[REDACTED]") : value});
    }
    meta["headers"] = headers;
    json::Json parts = json::Json::array();
    for (const auto& part : request.parts) {
      parts.push_back({{"name", part.name},
                       {"file_name", part.fileName},
                       {"content_type", part.contentType},
                       {"size", part.data.size()}});
    }
    meta["parts"] = parts;
    meta["body_size"] = request.body.size();
    char stem[32];
    std::snprintf(stem, sizeof stem, "%06llu",
                  static_cast<unsigned long long>(keptBefore_ + request.sequence));
    writeDataFile(folder_ / (std::string(stem) + ".json"), meta.dump(2));
    if (!request.body.empty()) writeDataFile(folder_ / (std::string(stem) + ".body"), request.body);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "local service: could not keep request %llu on disk: %s\n",
                 static_cast<unsigned long long>(request.sequence), e.what());
  }
  return request;
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> RequestLog::matching(const std::string& pathRegex) const {
  const std::regex pattern(pathRegex);
  std::vector<RecordedRequest> out;
  std::lock_guard lock(mutex_);
  for (const auto& r : requests_) {
    if (std::regex_match(r.path, pattern)) out.push_back(r);
  }
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  connections_.clear();
  maxInFlight_ = inFlight_;
}

void RequestLog::begin() {
  std::lock_guard lock(mutex_);
  ++inFlight_;
  maxInFlight_ = std::max(maxInFlight_, inFlight_);
}

void RequestLog::end() {
  std::lock_guard lock(mutex_);
  --inFlight_;
}

int RequestLog::maxInFlight() const {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}

std::size_t RequestLog::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace quendix::local_service
