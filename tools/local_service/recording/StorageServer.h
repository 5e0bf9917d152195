#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "local_service/recording/StorageFault.h"
#include "local_service/recording/StorageRequest.h"

namespace quendix::local_service {

// An S3-style object storage on a loopback address of its own (127.0.0.2
// by default, beside the service on 127.0.0.1), for the presigned uploads
// of a recording:
//  - multipart uploads: the service side opens one (`createMultipartUpload`)
//    and mints presigned part URLs; a PUT of a part is answered 200 with
//    the quoted MD5 of its bytes as ETag; a part sent again replaces the
//    earlier one; completion checks the listed parts and their ETags and
//    makes them, in order, the object (the bytes are joined into one file
//    the first time the object is read, so completing costs no copy, as
//    with real storage); abort throws the parts away;
//  - single files: a PUT to a presigned file URL stores the object.
// Addresses carry an expiry and an HMAC-SHA256 signature over the method,
// key, upload id, part number and expiry; a PUT without a valid signature,
// or after expiry, is answered 403 and stores nothing. Bodies are streamed
// to disk as they arrive, so memory stays flat for any size.
//
// Scripted faults (`addFault`) and the request records are for tests.
// Requests are served on a pool of worker threads; every member is
// thread-safe.
class StorageServer {
 public:
  struct Options {
    // Where parts and objects go; empty makes a temporary folder that is
    // removed with the server.
    std::filesystem::path dataDir;
    std::string host = "127.0.0.2";
    int port = 0;  // 0 picks a free one
    int workerThreads = 16;
    std::chrono::seconds urlLifetime{std::chrono::hours(1)};
  };
  struct CompletedPart {
    std::int64_t partNumber = 0;
    std::string etag;
  };

  explicit StorageServer(Options options);
  ~StorageServer();
  StorageServer(const StorageServer&) = delete;
  StorageServer& operator=(const StorageServer&) = delete;

  // Binds and serves; returns the port. Throws quendix::Error when the
  // address cannot be bound.
  int start();
  void stop();
  // "http://<host>:<port>".
  std::string baseURL() const;

  // --- The service's side -----------------------------------------------

  // Opens a multipart upload of `key`; returns its upload id.
  std::string createMultipartUpload(const std::string& key, const std::string& contentType);
  bool hasOpenUpload(const std::string& key, const std::string& uploadId) const;
  std::string presignPart(const std::string& key, const std::string& uploadId,
                          std::int64_t partNumber) const;
  std::string presignFile(const std::string& key) const;
  // Assembles the parts, in the order listed, into the object `key`.
  // Returns an error text (in the storage service's words) when the list
  // is empty, out of order, names a part never stored or with another
  // ETag (quotes do not matter), or has a part other than the last below
  // 5 MiB; nothing is changed then.
  std::optional<std::string> completeMultipartUpload(const std::string& key,
                                                     const std::string& uploadId,
                                                     const std::vector<CompletedPart>& parts);
  // Returns false when there was no such upload.
  bool abortMultipartUpload(const std::string& key, const std::string& uploadId);

  // --- Tests ------------------------------------------------------------

  void addFault(StorageFault fault);
  void clearFaults();
  std::vector<StorageRequest> requests() const;
  void clearRequests();
  // The most PUTs handled at the same time since the last `clearRequests`.
  int maxPutsInFlight() const;
  // The stored object's file, when `key` was completed or PUT (a completed
  // upload's parts are joined into it on the first call).
  std::optional<std::filesystem::path> objectFile(const std::string& key) const;
  // The keys of the stored objects, in key order.
  std::vector<std::string> objectKeys() const;
  // The part numbers stored for an open upload.
  std::vector<std::int64_t> storedParts(const std::string& uploadId) const;
  // Every address minted so far stops working (403, "Request has expired").
  void expireIssuedUrls();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quendix::local_service
