#pragma once

#include <optional>
#include <string>

#include "account/WorkspaceEndpoints.h"
#include "foundation/Json.h"

namespace quendix {

// The data of the recording completion answer. Whether `edit_url` may be
// opened is the caller's judgement, not the record's.
struct CompleteRecordingData {
  std::string edit_url;
  std::optional<std::string> team_name;  // not used
  std::optional<WorkspaceEndpoints::Notice> workspace_notice;

  static CompleteRecordingData fromJson(const json::Json& value);

  bool operator==(const CompleteRecordingData& other) const;
};

}  // namespace quendix
