// A data folder on a small file system of its own (a 4 MiB tmpfs), the
// temporary recordings on another: a recording larger than the data
// folder's room, left by a killed session, as the next launches see it.
// Needs the right to mount (root or CAP_SYS_ADMIN); skipped without it.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/Files.h"
#include "platform/files/fake/FakeInstanceRegistry.h"
#include "platform/files/linux/LinuxLocalFileSystem.h"
#include "recording_files/TempFileManager.h"
#include "recording_files/TempFolderFakes.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "upload/pending/LaunchRecovery.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix {
namespace {

class FullDataDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(data.c_str(), MNT_DETACH);
  }

  struct Launch {
    std::shared_ptr<PendingUploadStore> store;
    std::shared_ptr<LaunchRecovery> recovery;
    std::unique_ptr<TempFileManager> temp;
  };
  // The program's launch sweep over the real file systems.
  Launch launch() {
    Launch l;
    l.store = std::make_shared<PendingUploadStore>(PendingUploadStore::Environment{
        .rootDirectory = [this] { return std::optional(data / "PendingUploads"); },
        .files = std::make_shared<LinuxLocalFileSystem>(),
        .instances = std::make_shared<FakeInstanceRegistry>()});
    auto* temp = new TempFileManager(tmp, nullptr, processes);
    l.recovery = std::make_shared<LaunchRecovery>(LaunchRecovery::Ports{
        l.store, [this](const std::string&, const std::string& id) { cancels.push_back(id); },
        [temp](const std::string& id) { temp->removeRecordingDirectory(id); }});
    temp->setPendingUploadStore(l.recovery);
    l.temp.reset(temp);
    l.temp->recoverOrRemoveRecordingTempDirectories();
    l.recovery->cancelUncapturedRecordings();
    l.temp->waitForPendingWork();
    return l;
  }

  test::ScratchFolder scratch;
  std::filesystem::path data = scratch / "data";
  std::filesystem::path tmp = scratch / "tmp";
  bool mounted = false;
  test::FakeProcesses processes;
  std::vector<std::string> cancels;
  test::LogCapture log;
};

TEST_F(FullDataDiskTest, ARecordingLargerThanTheDataFoldersRoomComesBackAtEveryLaunch) {
  // What the killed session left: its marker and an 8 MiB video.
  {
    auto session = launch();
    auto marker = RecordingSessionMarker::make("rec-big", "team-9", "user-3", std::nullopt);
    marker.processId = 777;  // gone
    session.temp->writeSessionMarker(marker);
  }
  const auto folder = tmp / "Quendix-Recording-rec-big";
  const std::string video(8 << 20, 'v');
  std::ofstream(folder / "video.mp4", std::ios::binary) << video;

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("launch " + std::to_string(run));
    auto next = launch();
    const auto entries = next.store->allEntries();
    ASSERT_EQ(entries.size(), 1u) << "the recording is offered nowhere";
    EXPECT_EQ(entries[0].manifest.recordingId, "rec-big");
    EXPECT_EQ(entries[0].directory, folder);
    EXPECT_EQ(files::readFile(entries[0].directory / entries[0].manifest.videoFile), video);
    EXPECT_TRUE(cancels.empty());
    EXPECT_TRUE(log.contains("could not keep a local copy of rec-big"));
    // The failed copy leaves nothing behind on the full disk.
    EXPECT_FALSE(std::filesystem::exists(data / "PendingUploads" / "rec-big"));
  }
}

}  // namespace
}  // namespace quendix
