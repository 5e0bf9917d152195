#include "upload/records/CompleteRecordingData.h"

#include "api/JsonDecoding.h"

namespace quendix {

CompleteRecordingData CompleteRecordingData::fromJson(const json::Json& value) {
  using namespace jsondecode;
  const auto& o = object(value, "The recording completion data");
  return {requiredString(o, "edit_url"), optionalString(o, "team_name"),
          optionalRecord<WorkspaceEndpoints::Notice>(o, "workspace_notice")};
}

bool CompleteRecordingData::operator==(const CompleteRecordingData& other) const {
  const bool sameNotice =
      workspace_notice.has_value() == other.workspace_notice.has_value() &&
      (!workspace_notice || (workspace_notice->code == other.workspace_notice->code &&
                             workspace_notice->message == other.workspace_notice->message));
  return edit_url == other.edit_url && team_name == other.team_name && sameNotice;
}

}  // namespace quendix
