#include "recording_hud/RecordingBarModel.h"

#include <algorithm>

namespace quendix::hud {

bool RecordingBarModel::isCaptureStopped() const {
  const auto rows = issues.value();
  return std::any_of(rows.begin(), rows.end(),
                     [](const RecordingBarIssue& row) { return row.id == captureIssueId; });
}

}  // namespace quendix::hud
