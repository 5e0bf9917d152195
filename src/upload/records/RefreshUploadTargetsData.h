#pragma once

#include <optional>

#include "foundation/Json.h"
#include "upload/records/CompanionUploadUrls.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

// The data of the upload-target refresh answer: fresh handles and
// companion URLs that replace those of the start answer for a recording
// whose upload resumes later.
struct RefreshUploadTargetsData {
  MultipartUploadHandle main_video;
  MultipartUploadHandle ai_inference_video_multipart;
  std::optional<MultipartUploadHandle> camera_video_multipart;
  CompanionUploadUrls upload_urls;

  // Usable main and low-resolution handles and companion targets; the
  // camera handle plays no part.
  bool isUsable() const;

  static RefreshUploadTargetsData fromJson(const json::Json& value);

  bool operator==(const RefreshUploadTargetsData&) const = default;
};

}  // namespace quendix
