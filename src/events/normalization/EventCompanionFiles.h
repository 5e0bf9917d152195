#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "events/TrackedEventData.h"
#include "events/normalization/EventJsonFileWriter.h"
#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/SegmentRawEventsService.h"

namespace quendix {

// The three interaction files of a finished recording, written in this
// order:
//   1. "events": the raw list as kept (its typed text already masked); a
//      failure here stops before the normalisation runs;
//   2. the raw list is normalised (typed text not masked again) and, when
//      the result is not empty, prepared and segmented;
//   3. "normalized-events": the prepared list (or the empty list);
//   4. "segments": the segments (the empty list when there are none).
// The first failure stops the sequence and is thrown; files written before
// it stay.
//
// Called by the upload pipeline's completion on its task thread.
class EventCompanionFiles {
 public:
  struct Urls {
    std::filesystem::path eventsUrl;
    std::filesystem::path normalizedEventsUrl;
    std::filesystem::path segmentsManifestUrl;
  };

  // `durationMs` is the recording's duration within the service's limit.
  // `normalization` defaults to the program's own collaborators; without
  // `isEventIndexingEnabled` the time index is on.
  static Urls write(const std::vector<TrackedEventData>& rawEvents, std::int64_t durationMs,
                    const std::string& recordingId, EventJsonFileWriter& writer,
                    const EventNormalizationService::Environment& normalization = {},
                    const SegmentRawEventsService::IndexingFlag& isEventIndexingEnabled = {});
};

}  // namespace quendix
