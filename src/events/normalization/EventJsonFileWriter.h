#pragma once

#include <filesystem>
#include <string>

#include "foundation/Json.h"

namespace quendix {

// Writes one companion JSON file of a recording. The upload pipeline's
// completion implements it: it asks the recording's temporary folder for
// "<filename>.json", writes the value on one line with its keys in
// ascending byte order, and logs the file's name and size.
//
// Called on the completion's task thread, one file at a time.
class EventJsonFileWriter {
 public:
  virtual ~EventJsonFileWriter() = default;

  // Writes `value` as "<filename>.json" for the recording `recordingId` and
  // returns where it went. Throws (a quendix::Error) when the file cannot be
  // placed, encoded or written; nothing is logged for a failure here.
  virtual std::filesystem::path writeJsonFile(const json::Json& value, const std::string& filename,
                                              const std::string& recordingId) = 0;
};

}  // namespace quendix
