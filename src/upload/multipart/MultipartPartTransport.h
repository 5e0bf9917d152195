#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "upload/multipart/PartChunk.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

class HttpSession;

// The layer beneath both multipart uploaders: reading one part from disk,
// sending it to its presigned storage address, and retrying it. Nothing
// here keeps state between calls; the upload itself (id, key, finished
// parts) belongs to the callers.
//
// The blocking calls run on the caller's task thread and never on the main
// thread: the PUT's answer is delivered on the main queue, where the
// waiting task is resumed. No lock is held across a read or a PUT.

// A failed part is tried at most this often, waiting 500, 1000 and 2000 ms
// between attempts: enough to ride out a dropped connection or a storage
// hiccup, short enough (3.5 s per part) that a dead network shows up soon
// in the caller's own failure handling.
inline constexpr int kPartUploadAttempts = 4;
inline constexpr std::chrono::milliseconds kPartRetryFirstDelay{500};
// A part's PUT ends, and is tried again, once no byte has moved either way
// for this long: a connection that stays open while nothing flows would
// otherwise hold the part for the upload session's 300 s request time-out
// on each attempt. A part goes out in seconds and storage answers its last
// byte at once, so 30 s of silence is a stall, not a slow network.
inline constexpr std::chrono::seconds kPartStallLimit{30};

// Reads `length` bytes at `offset` through a read-only descriptor of its
// own (pread), so parts are read in parallel and while a writer still
// appends to the file. Throws std::filesystem::filesystem_error when the
// file cannot be opened or a read fails; `UploaderError::readFailed`
// "short read at offset <o> (wanted <n>, got <m>)" when the file ends
// first, "seek failed: ..." for an offset beyond what a file can hold. A
// length of 0 gives empty data (the file is still opened).
std::string readChunk(const std::filesystem::path& fileURL, std::uint64_t offset,
                      std::int64_t length);

// Throws what `readChunk` would for the same range (the file cannot be
// opened, the offset is out of reach, the file ends first) without reading
// a byte of it.
void checkPartReadable(const std::filesystem::path& fileURL, std::uint64_t offset,
                       std::int64_t length);

// One PUT of a part to `presignedUrl` on `session`, with the single header
// "Content-Type: video/mp4", no authorisation and the stall limit
// `kPartStallLimit`; returns the part's ETag.
// The body is bytes or a range of a file (`FileBody`, streamed from disk as
// it goes out). It travels in the request itself (no copy of our own) and
// is handed back in `data` once the answer is in, ready for another
// attempt. Throws `APIError`: `custom` for an address refused by
// `checkPresignedUrl` (nothing is sent), `networkError` for a transport
// failure (a file that shrank under the PUT included) or a status outside
// 200-299, `invalidResponse` without an answer; `UploaderError::missingEtag`
// when storage gave no ETag.
std::string putDataToS3PresignedOnce(HttpSession& session, HttpRequest::Body& data,
                                     const std::string& presignedUrl, std::int64_t partNumber);

// The ETag header of a successful PUT (name compared without case),
// trimmed of white space and line breaks at both ends and otherwise kept
// as it is, quotes included. Throws `UploaderError::missingEtag` when it is
// missing or blank.
std::string extractETag(const HttpResponse& response, std::int64_t partNumber);

// `putDataToS3PresignedOnce` up to `kPartUploadAttempts` times, whatever
// the failure. Before each new attempt it logs the warning "<logLabel>:
// part <n> upload attempt <a>/4 failed — <description>" and waits on
// `Clock::current()`; the last failure is thrown without a warning of its
// own. A stop requested during a wait ends it at once with
// `CancellationError`; a PUT in flight is never cut short.
std::string putDataToS3PresignedWithRetry(HttpSession& session, HttpRequest::Body data,
                                          const std::string& presignedUrl, std::int64_t partNumber,
                                          std::string_view logLabel, std::stop_token stop = {});

// The body of every part task of both uploaders: check that the file holds
// the chunk (`checkPartReadable`), PUT the chunk's range of the file with
// retries, then (only after a successful PUT) call `progressStep` with the
// chunk's length, and return the uploaded part. `progressStep` may be
// empty.
UploadedPart runPartTask(HttpSession& session, const std::filesystem::path& fileURL,
                         const PartChunk& chunk, const std::string& presignedUrl,
                         std::string_view logLabel,
                         const std::function<void(std::int64_t)>& progressStep,
                         std::stop_token stop = {});

// Waits for `task` to end, at most `timeout` on `Clock::current()`.
// Returns true when it ended in time; on a time-out returns false and
// leaves the task running (the caller decides whether to cancel it). The
// first of the two outcomes decides; a later end changes nothing.
bool waitForTask(const Task<>& task, Clock::Duration timeout);

}  // namespace quendix
