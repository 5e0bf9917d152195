#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "platform/files/fake/FakeInstanceRegistry.h"
#include "platform/files/fake/FakeLocalFileSystem.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::test {

inline TrackedEventData event(std::int64_t x, std::int64_t y, std::int64_t t,
                              std::optional<std::string> word = std::nullopt) {
  TrackedEventData e;
  e.x = x;
  e.y = y;
  e.t = t;
  e.e = std::move(word);
  return e;
}

// A store on a scratch root with fake clone/creation dates and a fake
// instance registry, a virtual clock and captured log lines. Media files
// are written into a stand-in of the recording's temporary folder.
class PendingStoreTest : public ::testing::Test {
 protected:
  using Date = std::chrono::system_clock::time_point;

  PendingStoreTest() {
    store = std::make_unique<PendingUploadStore>(
        PendingUploadStore::Environment{.rootDirectory = [this] { return std::optional(root); },
                                        .files = files,
                                        .instances = instances});
    std::filesystem::create_directories(recording);
  }

  // Writes `bytes` to the recording folder and returns its path.
  std::filesystem::path media(const std::string& name, const std::string& bytes = "media-bytes") {
    const auto path = recording / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  PendingUploadStore::EntryContent content(const std::string& recordingId = "rec-1") {
    PendingUploadStore::EntryContent c;
    c.recordingId = recordingId;
    c.teamId = "team-9";
    c.createdAt = Date(std::chrono::seconds(1'740'824'130));  // 2025-03-01T10:15:30Z
    c.videoUrl = media("video.mp4", "main-video");
    return c;
  }

  bool write(const PendingUploadStore::EntryContent& c) {
    bool written = false;
    store->queue().sync([&] { written = store->writeEntry(c); });
    return written;
  }

  std::filesystem::path folder(const std::string& name = "rec-1") const { return root / name; }

  json::Json manifestJson(const std::string& name = "rec-1") const {
    return json::parse(files::readFile(folder(name) / "manifest.json"));
  }

  // A folder holding `text` as its manifest, as if written by someone else.
  void plantManifest(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder(name));
    std::ofstream(folder(name) / "manifest.json") << text;
  }

  ScratchFolder scratch;
  std::filesystem::path root = scratch / "data" / "com.quendix.recorder" / "PendingUploads";
  std::filesystem::path recording = scratch / "tmp" / "Quendix-Recording-rec-1";
  std::shared_ptr<FakeLocalFileSystem> files = std::make_shared<FakeLocalFileSystem>();
  std::shared_ptr<FakeInstanceRegistry> instances = std::make_shared<FakeInstanceRegistry>();
  VirtualClock clock;
  ScopedClock scopedClock{clock};
  test::LogCapture log;
  std::unique_ptr<PendingUploadStore> store;  // last: drained before the rest goes
};

}  // namespace quendix::test
