#include "upload/jobs/UploadJobEnvironment.h"

namespace quendix {

bool isLiveRecordingPhase(std::optional<RecordingSession::Phase> phase) {
  using P = RecordingSession::Phase;
  return phase && (*phase == P::preparing || *phase == P::countdown || *phase == P::recording ||
                   *phase == P::paused || *phase == P::finishing);
}

}  // namespace quendix
