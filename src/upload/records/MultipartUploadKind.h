#pragma once

#include <string_view>

namespace quendix {

// Which of a recording's three multipart uploads a call addresses. The
// content type of each video object comes from the service in its handle,
// not from here.
enum class MultipartUploadKind { mainVideo, aiInferenceVideo, cameraVideo };

// The path word of the multipart endpoints: "main-video",
// "ai-inference-video", "camera-video".
std::string_view pathSegment(MultipartUploadKind kind);

}  // namespace quendix
