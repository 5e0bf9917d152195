#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "support/MachineProcesses.h"
#include "upload/pending/PendingStoreFixture.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Someone who can write into our folders plants links, FIFOs, oversized
// files and manifests naming files elsewhere. Neither the store nor the
// launch sweep over the temporary folders may hang on them, read or delete
// anything outside through them, or give up a temporary folder because of
// them.
class PlantedItemsTest : public test::PendingStoreTest {
 public:
  // The rows of the table plant through these.
  using PendingStoreTest::folder;
  using PendingStoreTest::root;

  PlantedItemsTest() {
    fs::create_directories(outside);
    fs::create_directories(temporary);
    std::ofstream(outside / "manifest.json") << manifestText();
    std::ofstream(outside / "session.json") << marker().encode();
    std::ofstream(outside / "video.mp4") << "someone else's video";
    outsideBefore = snapshot(outside);
  }

  TempFileManager::RecordingSessionMarker marker() const {
    return {"rec-1", "team-9", std::nullopt, clock.wallNow() - 60s, std::nullopt, std::nullopt};
  }

  // A manifest of rec-1, readable unless `change` spoils it.
  std::string manifestText(const std::function<void(json::Json&)>& change = nullptr) const {
    PendingUploadManifest m;
    m.recordingId = "rec-1";
    m.teamId = "team-9";
    m.createdAt = std::chrono::time_point_cast<std::chrono::seconds>(clock.wallNow());
    m.videoFile = "video.mp4";
    json::Json j = json::parse(m.encode());
    if (change) change(j);
    return j.dump();
  }
  void plantEntry(const std::string& text) {
    plantManifest("rec-1", text);
    std::ofstream(folder() / "video.mp4") << "kept";
  }
  void plantInEntry(const std::function<void(const fs::path& manifest)>& make) {
    fs::create_directories(folder());
    make(folder() / "manifest.json");
  }
  // The temporary folder of rec-1 with a marker and a video, as a crash
  // leaves it; `markerless` leaves the marker for the row to plant.
  void crashedRecording(bool markerless = false) {
    fs::create_directories(recordingFolder);
    if (!markerless) std::ofstream(recordingFolder / "session.json") << marker().encode();
    std::ofstream(recordingFolder / "video.mp4") << "the only good take";
  }

  static std::map<fs::path, std::string> snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> items;
    for (const auto& item : fs::directory_iterator(folder)) {
      items[item.path().filename()] = files::readFile(item.path());
    }
    return items;
  }

  fs::path outside = scratch / "outside";
  fs::path temporary = scratch / "tmp-root";
  fs::path recordingFolder = temporary / "Quendix-Recording-rec-1";
  std::map<fs::path, std::string> outsideBefore;
  TempFileManager sweep{temporary,
                        std::shared_ptr<PendingUploadRecovery>(store.get(), [](auto*) {}),
                        test::machineProcesses()};
};

// What the launch sweep does with the temporary folder of rec-1.
enum class Sweep {
  recovered,  // kept as a new entry, temporary folder deleted
  kept,       // the temporary folder stays for a later launch
  removed,    // deleted without an entry: nothing readable of ours in it
};

struct PlantedCase {
  const char* what;
  std::function<void(PlantedItemsTest&)> plant;
  bool hasLocalCopy;
  Sweep sweep;
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.what; }

void hostileName(PlantedItemsTest& t, const char* key, std::string name) {
  t.crashedRecording();
  t.plantEntry(t.manifestText([&](json::Json& j) { j[key] = name; }));
}

const PlantedCase kCases[] = {
    {"entry folder is a link to a copy elsewhere",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       fs::create_directories(t.root);
       fs::create_directory_symlink(t.outside, t.folder());
     },
     false, Sweep::recovered},
    {"manifest is a link to a manifest elsewhere",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       t.plantInEntry(
           [&](const fs::path& m) { fs::create_symlink(t.outside / "manifest.json", m); });
     },
     false, Sweep::kept},
    {"manifest is a FIFO",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       t.plantInEntry([](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0); });
     },
     false, Sweep::kept},
    {"manifest is a link to an endless device",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       t.plantInEntry([](const fs::path& m) { fs::create_symlink("/dev/zero", m); });
     },
     false, Sweep::kept},
    {"manifest larger than a mebibyte",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       t.plantEntry(t.manifestText() + std::string(PendingUploadStore::kMaxManifestBytes, ' '));
     },
     true, Sweep::kept},
    {"manifest that does not decode",
     [](PlantedItemsTest& t) {
       t.crashedRecording();
       t.plantEntry("{truncated");
     },
     true, Sweep::kept},
    {"video named up and out",
     [](PlantedItemsTest& t) { hostileName(t, "videoFile", "../../outside/video.mp4"); }, true,
     Sweep::kept},
    {"video named by its folder", [](PlantedItemsTest& t) { hostileName(t, "videoFile", ".."); },
     true, Sweep::kept},
    {"camera by absolute path",
     [](PlantedItemsTest& t) {
       hostileName(t, "cameraVideoFile", (t.outside / "video.mp4").string());
     },
     true, Sweep::kept},
    {"system audio from the system",
     [](PlantedItemsTest& t) { hostileName(t, "systemAudioFile", "/etc/hostname"); }, true,
     Sweep::kept},
    {"raw events name with a NUL",
     [](PlantedItemsTest& t) {
       hostileName(t, "rawEventsFile", std::string("raw-events.json\0/etc/passwd", 27));
     },
     true, Sweep::kept},
    {"marker is a FIFO",
     [](PlantedItemsTest& t) {
       t.crashedRecording(true);
       const fs::path m = t.recordingFolder / "session.json";
       ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0);
     },
     false, Sweep::removed},
    {"marker is a link to a marker elsewhere",
     [](PlantedItemsTest& t) {
       t.crashedRecording(true);
       fs::create_symlink(t.outside / "session.json", t.recordingFolder / "session.json");
     },
     false, Sweep::removed},
    {"marker larger than a mebibyte",
     [](PlantedItemsTest& t) {
       t.crashedRecording(true);
       std::ofstream(t.recordingFolder / "session.json")
           << t.marker().encode() << std::string(TempFileManager::kMaxMarkerBytes, ' ');
     },
     false, Sweep::removed},
    {"temporary folder is a link to a recording elsewhere",
     [](PlantedItemsTest& t) { fs::create_directory_symlink(t.outside, t.recordingFolder); }, false,
     Sweep::removed},
    {"video of the temporary folder is a link",
     [](PlantedItemsTest& t) {
       fs::create_directories(t.recordingFolder);
       std::ofstream(t.recordingFolder / "session.json") << t.marker().encode();
       fs::create_symlink(t.outside / "video.mp4", t.recordingFolder / "video.mp4");
     },
     false, Sweep::removed},
};

class PlantedItems : public PlantedItemsTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedItems, NeitherStoreNorSweepFollowsHangsOnOrGivesUpForThem) {
  const PlantedCase& c = GetParam();
  c.plant(*this);
  ASSERT_FALSE(HasFatalFailure());
  const bool plantedInStore = fs::exists(fs::symlink_status(folder()));

  EXPECT_TRUE(store->allEntries().empty()) << "nothing planted is a kept recording";
  EXPECT_EQ(store->hasLocalCopy("rec-1"), c.hasLocalCopy);
  store->purgeExpired();
  if (plantedInStore) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder() / "manifest.json")))
        << "the purge takes nothing whose manifest it cannot read";
  }

  sweep.recoverOrRemoveRecordingTempDirectories();
  const bool temporaryStays = fs::exists(fs::symlink_status(recordingFolder));
  const auto entries = store->allEntries();
  switch (c.sweep) {
    case Sweep::recovered:
      EXPECT_FALSE(temporaryStays);
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(files::readFile(entries[0].directory / entries[0].manifest.videoFile),
                "the only good take");
      break;
    case Sweep::kept:
      EXPECT_TRUE(temporaryStays);
      EXPECT_EQ(files::readFile(recordingFolder / "video.mp4"), "the only good take");
      break;
    case Sweep::removed:
      EXPECT_FALSE(temporaryStays);
      EXPECT_TRUE(entries.empty());
      break;
  }

  store->remove("rec-1");
  store->waitForPendingWork();
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder()))) << "the user's delete takes our item";
  EXPECT_EQ(snapshot(outside), outsideBefore) << "nothing outside was changed";
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedItems, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
}  // namespace quendix
