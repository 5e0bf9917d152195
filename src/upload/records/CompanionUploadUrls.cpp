#include "upload/records/CompanionUploadUrls.h"

#include "api/JsonDecoding.h"
#include "upload/records/RecordJson.h"

namespace quendix {

bool CompanionUploadUrls::isUsable() const {
  return audio.isUsable() && events.isUsable() && normalized_events.isUsable() &&
         segments_manifest.isUsable();
}

CompanionUploadUrls CompanionUploadUrls::fromJson(const json::Json& value) {
  using recordjson::requiredRecord;
  const auto& o = jsondecode::object(value, "The companion upload targets");
  CompanionUploadUrls urls;
  urls.audio = requiredRecord<UploadUrlInfo>(o, "audio");
  urls.microphone_audio = jsondecode::optionalRecord<UploadUrlInfo>(o, "microphone_audio");
  urls.system_audio = jsondecode::optionalRecord<UploadUrlInfo>(o, "system_audio");
  urls.events = requiredRecord<UploadUrlInfo>(o, "events");
  urls.normalized_events = requiredRecord<UploadUrlInfo>(o, "normalized_events");
  urls.segments_manifest = requiredRecord<UploadUrlInfo>(o, "segments_manifest");
  return urls;
}

}  // namespace quendix
