#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// An error of the media layers (capture streams, writers), shaped like the
// platform errors the recording engine inspects: a domain, a code, the
// user-facing description and, optionally, the error underneath.
//
//   throw MediaError(MediaError::kWriterDomain, 28, "The disk is full.",
//                    "Free some space and record again.");
class MediaError : public Error {
 public:
  // Domains of the errors this layer raises.
  static constexpr const char* kWriterDomain = "quendix.videoWriter";
  static constexpr const char* kCaptureDomain = "quendix.screenCapture";
  // Errors whose cause was reported by the operating system (errno codes).
  static constexpr const char* kPosixDomain = "posix";

  MediaError(std::string domain, long code, std::string description,
             std::optional<std::string> recovery = std::nullopt,
             std::shared_ptr<const MediaError> underlying = nullptr);

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }
  const std::shared_ptr<const MediaError>& underlying() const { return underlying_; }

 private:
  std::string domain_;
  long code_;
  std::shared_ptr<const MediaError> underlying_;
};

}  // namespace quendix
