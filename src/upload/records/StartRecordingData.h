#pragma once

#include <optional>
#include <string>

#include "account/WorkspaceEndpoints.h"
#include "foundation/Json.h"
#include "upload/records/CompanionUploadUrls.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

// The data of the recording start answer: the new recording's id, the
// multipart uploads of its videos, the companion targets, and where the
// service filed it.
struct StartRecordingData {
  std::string recording_id;
  MultipartUploadHandle main_video;
  MultipartUploadHandle ai_inference_video_multipart;
  // Present when the service opened a camera upload.
  std::optional<MultipartUploadHandle> camera_video_multipart;
  CompanionUploadUrls upload_urls;
  // The workspace team the service filed the recording under (it may
  // differ from the one asked for) and its name.
  std::optional<std::string> team_public_id;
  std::optional<std::string> team_name;
  std::optional<std::string> project_public_id;
  std::optional<std::string> project_name;
  std::optional<WorkspaceEndpoints::Notice> workspace_notice;
  // The capture source the service accepted.
  std::optional<std::string> capture_source;

  // A non-empty recording id, usable main and low-resolution video
  // handles and usable companion targets; the camera handle and the
  // optional texts play no part.
  bool isUsable() const;

  static StartRecordingData fromJson(const json::Json& value);

  bool operator==(const StartRecordingData& other) const;
};

}  // namespace quendix
