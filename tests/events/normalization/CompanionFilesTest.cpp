// The three interaction files of a recording: their order, their failures,
// and golden files of a realistic short session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "events/EventJson.h"
#include "events/normalization/EventBuilders.h"
#include "events/normalization/EventCompanionFiles.h"
#include "foundation/Error.h"
#include "foundation/Files.h"

namespace quendix {
namespace {

using namespace quendix::test;

// Keeps each written file's one-line text; can be told to fail on a name.
class MemoryJsonWriter final : public EventJsonFileWriter {
 public:
  std::filesystem::path writeJsonFile(const json::Json& value, const std::string& filename,
                                      const std::string& recordingId) override {
    order.push_back(filename);
    if (filename == failOn) throw Error("The disk is full.");
    files[filename] = json::dumpCompact(value);
    return std::filesystem::path("/tmp/Quendix-Recording-" + recordingId) / (filename + ".json");
  }
  std::vector<std::string> order;
  std::map<std::string, std::string> files;
  std::string failOn;
};

struct CountingMetric {
  int calls = 0;
  NormalizationEnvironment environment() {
    return {.metric = [this](auto&&...) { ++calls; }};
  }
};

TEST(EventCompanionFiles, WritesEventsThenNormalizedEventsThenSegments) {
  MemoryJsonWriter writer;
  CountingMetric metric;
  const auto urls =
      EventCompanionFiles::write({act("left_click", 100), sample(200)}, 10'000, "rec-1", writer,
                                 metric.environment(), [] { return true; });
  EXPECT_EQ(writer.order, (std::vector<std::string>{"events", "normalized-events", "segments"}));
  EXPECT_EQ(urls.eventsUrl, "/tmp/Quendix-Recording-rec-1/events.json");
  EXPECT_EQ(urls.normalizedEventsUrl, "/tmp/Quendix-Recording-rec-1/normalized-events.json");
  EXPECT_EQ(urls.segmentsManifestUrl, "/tmp/Quendix-Recording-rec-1/segments.json");
  EXPECT_EQ(metric.calls, 1);
  EXPECT_EQ(writer.files["segments"],
            R"([{"end_time":34,"post_intent_time":200,"pre_intent_time":34,"start_time":34,)"
            R"("type":"left_click"}])");
}

TEST(EventCompanionFiles, AnEmptyRecordingWritesThreeEmptyLists) {
  MemoryJsonWriter writer;
  CountingMetric metric;
  EventCompanionFiles::write({}, 10'000, "rec-1", writer, metric.environment(),
                             [] { return true; });
  EXPECT_EQ(writer.files["events"], "[]");
  EXPECT_EQ(writer.files["normalized-events"], "[]");
  EXPECT_EQ(writer.files["segments"], "[]");
  EXPECT_EQ(metric.calls, 0);

  // Everything cut at the video's end: the normalised list is empty.
  EventCompanionFiles::write({sample(5'000)}, 1'000, "rec-1", writer, metric.environment(),
                             [] { return true; });
  EXPECT_EQ(writer.files["normalized-events"], "[]");
  EXPECT_EQ(writer.files["segments"], "[]");
}

TEST(EventCompanionFiles, TheFirstFailureStopsTheSequence) {
  struct Case {
    std::string failOn;
    std::vector<std::string> attempted;
    int normalizations;
  } cases[] = {
      {"events", {"events"}, 0},  // fails before the normalisation runs
      {"normalized-events", {"events", "normalized-events"}, 1},
      {"segments", {"events", "normalized-events", "segments"}, 1},
  };
  for (const auto& c : cases) {
    MemoryJsonWriter writer;
    writer.failOn = c.failOn;
    CountingMetric metric;
    EXPECT_THROW(EventCompanionFiles::write({act("left_click", 100)}, 10'000, "rec-1", writer,
                                            metric.environment(), [] { return true; }),
                 Error)
        << c.failOn;
    EXPECT_EQ(writer.order, c.attempted) << c.failOn;
    EXPECT_EQ(metric.calls, c.normalizations) << c.failOn;
  }
}

// Golden files: tests/events/normalization/fixtures/session-raw.json is the
// stored raw list of a short session (pretty-printed, keys unsorted, typed
// text already masked); the three files it gives are kept beside it, each
// one line followed by a line feed for the editor's sake. Set
// QUENDIX_UPDATE_GOLDEN=1 to rewrite them after a deliberate change, and
// review the difference.
TEST(EventCompanionFiles, GoldenSession) {
  const std::filesystem::path fixtures = QUENDIX_NORMALIZATION_FIXTURES;
  const auto raw = events::decodeEvents(files::readFile(fixtures / "session-raw.json"));
  const bool update = std::getenv("QUENDIX_UPDATE_GOLDEN") != nullptr;

  for (const bool indexed : {true, false}) {
    MemoryJsonWriter writer;
    CountingMetric metric;
    ScriptedRandom random;
    NormalizationEnvironment environment = metric.environment();
    environment.random = &random;
    EventCompanionFiles::write(raw, 15'000, "golden", writer, environment,
                               [indexed] { return indexed; });
    EXPECT_EQ(random.calls, 0u) << "the stored text is not masked a second time";
    for (const char* name : {"events", "normalized-events", "segments"}) {
      const auto path = fixtures / (std::string(name) + ".json");
      const std::string written = writer.files[name] + "\n";
      if (update) {
        files::atomicWrite(path, written, 0644);
        continue;
      }
      EXPECT_EQ(written, files::readFile(path)) << name << (indexed ? " indexed" : " not indexed");
    }
  }
}

}  // namespace
}  // namespace quendix
