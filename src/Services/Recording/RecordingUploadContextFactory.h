#pragma once

#include <memory>
#include <optional>
#include <string>

#include "upload/pending/RecordingUploadContext.h"

namespace quendix {

class RecordingSession;
class RecordingState;

// Freezes what the upload of the recording that just stopped needs, from
// `state`, and moves the live uploads out of it, so that the state can be
// reset for the next recording while the upload goes on.
//
// Nothing when the state holds no service id ("recordingId" in its user
// defaults) or no workspace; the state is then left untouched. `userId` is
// the signed-in user's at this moment. Run after capture has stopped, when
// nothing else writes the state's upload fields.
std::shared_ptr<RecordingUploadContext> makeRecordingUploadContext(
    RecordingState& state, std::shared_ptr<RecordingSession> session,
    std::optional<double> microphoneOffsetSeconds, std::optional<std::string> userId);

}  // namespace quendix
