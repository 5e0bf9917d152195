#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

class StorageServer;

// The recording endpoints of the local service, under
// /api/app/team/{teamId}/recording/v2/, backed by a `StorageServer`:
//  POST   start                              opens a recording: multipart uploads of
//                                            the main, low-resolution and (camera on)
//                                            camera videos, presigned companion targets
//  POST   {id}/restart, DELETE {id}/cancel   envelopes with success
//  POST   {id}/{kind}/part-urls              presigned part URLs for the numbers asked
//  POST   {id}/{kind}/complete-multipart     storage assembles the parts in order
//  POST   {id}/{kind}/abort-multipart        storage drops the upload
//  POST   {id}/refresh-upload-targets        the open handles and fresh companion URLs
//  POST   {id}/complete                      the editor address, once the main video
//                                            is in storage
//  POST   {id}/report-failure                kept for tests
// {kind} is "main-video", "ai-inference-video" or "camera-video"; the upload
// is found by its id and key among the recording's, whatever the kind (the
// batch upload sends every video through the main-video paths). Every
// endpoint wants a signed-in user (see Router::requireUser). Unknown
// recordings, uploads that do not belong to them and malformed bodies get
// 404 and 422 envelopes. Faults of the service's fault script apply as to
// every endpoint.
//
// With a data folder, the recordings and the numbering of their ids
// ("rec-N") are kept in <data>/recordings.json: a later run over the folder
// knows them and never gives an id again.
//
// Install it on a LocalService with `addModule` before `start`; the
// storage must outlive the service. Thread-safe.
class RecordingEndpoints final : public LocalServiceModule {
 public:
  struct Recording {
    std::string teamId;
    std::string userId;
    // Multipart handles by path word: upload id and key.
    std::map<std::string, std::pair<std::string, std::string>> uploads;
    // Companion keys by target name ("audio", "events", ...).
    std::map<std::string, std::string> companionKeys;
    std::optional<json::Json> completion;  // the body of the completion call
    bool cancelled = false;
    int restarts = 0;
    std::vector<json::Json> failureReports;
  };

  explicit RecordingEndpoints(StorageServer& storage);
  void install(Router& router) override;

  std::optional<Recording> recording(const std::string& recordingId) const;
  std::vector<std::string> recordingIds() const;

 private:
  json::Json handleFor(const std::string& recordingId, const std::string& word,
                       const Recording& recording) const;
  json::Json companionTargets(const Recording& recording) const;
  void load(const std::filesystem::path& file);
  void saveLocked() const;

  StorageServer& storage_;
  std::filesystem::path file_;  // where the recordings are kept; empty: nowhere
  mutable std::mutex mutex_;
  std::map<std::string, Recording> recordings_;
  std::uint64_t nextRecording_ = 1;
};

}  // namespace quendix::local_service
