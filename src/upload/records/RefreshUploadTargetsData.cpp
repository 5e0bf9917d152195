#include "upload/records/RefreshUploadTargetsData.h"

#include "api/JsonDecoding.h"
#include "upload/records/RecordJson.h"

namespace quendix {

bool RefreshUploadTargetsData::isUsable() const {
  return main_video.isUsable() && ai_inference_video_multipart.isUsable() && upload_urls.isUsable();
}

RefreshUploadTargetsData RefreshUploadTargetsData::fromJson(const json::Json& value) {
  using recordjson::requiredRecord;
  const auto& o = jsondecode::object(value, "The refreshed upload targets");
  RefreshUploadTargetsData data;
  data.main_video = requiredRecord<MultipartUploadHandle>(o, "main_video");
  data.ai_inference_video_multipart =
      requiredRecord<MultipartUploadHandle>(o, "ai_inference_video_multipart");
  data.camera_video_multipart =
      jsondecode::optionalRecord<MultipartUploadHandle>(o, "camera_video_multipart");
  data.upload_urls = requiredRecord<CompanionUploadUrls>(o, "upload_urls");
  return data;
}

}  // namespace quendix
