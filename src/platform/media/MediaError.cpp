#include "platform/media/MediaError.h"

namespace quendix {

MediaError::MediaError(std::string domain, long code, std::string description,
                       std::optional<std::string> recovery,
                       std::shared_ptr<const MediaError> underlying)
    : Error(std::move(description), std::move(recovery)),
      domain_(std::move(domain)),
      code_(code),
      underlying_(std::move(underlying)) {}

}  // namespace quendix
