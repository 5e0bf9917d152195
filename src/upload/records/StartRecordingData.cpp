#include "upload/records/StartRecordingData.h"

#include "api/JsonDecoding.h"
#include "upload/records/RecordJson.h"

namespace quendix {

namespace {

// The workspace record has no equality of its own.
bool sameNotice(const std::optional<WorkspaceEndpoints::Notice>& a,
                const std::optional<WorkspaceEndpoints::Notice>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->code == b->code && a->message == b->message);
}

}  // namespace

bool StartRecordingData::isUsable() const {
  return !recording_id.empty() && main_video.isUsable() &&
         ai_inference_video_multipart.isUsable() && upload_urls.isUsable();
}

StartRecordingData StartRecordingData::fromJson(const json::Json& value) {
  using namespace jsondecode;
  using recordjson::requiredRecord;
  const auto& o = object(value, "The recording start data");
  StartRecordingData data;
  data.recording_id = requiredString(o, "recording_id");
  data.main_video = requiredRecord<MultipartUploadHandle>(o, "main_video");
  data.ai_inference_video_multipart =
      requiredRecord<MultipartUploadHandle>(o, "ai_inference_video_multipart");
  data.camera_video_multipart = optionalRecord<MultipartUploadHandle>(o, "camera_video_multipart");
  data.upload_urls = requiredRecord<CompanionUploadUrls>(o, "upload_urls");
  data.team_public_id = optionalString(o, "team_public_id");
  data.team_name = optionalString(o, "team_name");
  data.project_public_id = optionalString(o, "project_public_id");
  data.project_name = optionalString(o, "project_name");
  data.workspace_notice = optionalRecord<WorkspaceEndpoints::Notice>(o, "workspace_notice");
  data.capture_source = optionalString(o, "capture_source");
  return data;
}

bool StartRecordingData::operator==(const StartRecordingData& other) const {
  return recording_id == other.recording_id && main_video == other.main_video &&
         ai_inference_video_multipart == other.ai_inference_video_multipart &&
         camera_video_multipart == other.camera_video_multipart &&
         upload_urls == other.upload_urls && team_public_id == other.team_public_id &&
         team_name == other.team_name && project_public_id == other.project_public_id &&
         project_name == other.project_name &&
         sameNotice(workspace_notice, other.workspace_notice) &&
         capture_source == other.capture_source;
}

}  // namespace quendix
