#include "upload/records/MultipartUploadKind.h"

namespace quendix {

std::string_view pathSegment(MultipartUploadKind kind) {
  switch (kind) {
    case MultipartUploadKind::mainVideo:
      return "main-video";
    case MultipartUploadKind::aiInferenceVideo:
      return "ai-inference-video";
    case MultipartUploadKind::cameraVideo:
      return "camera-video";
  }
  return "main-video";
}

}  // namespace quendix
