#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "foundation/Clock.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_files/TempFolderFakes.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Marker = TempFileManager::RecordingSessionMarker;

enum class Folder { marked, noMarker, unreadableMarker, plainFile };
enum class Owner { none, self, otherProgram, ourProgram, ourProgramUpdated, gone };
enum class Outcome { removed, recovered, recoveredButKept, leftForOtherInstance };

struct SweepCase {
  const char* name;
  Folder folder;
  Owner owner;
  std::int64_t ageSeconds;
  bool storeRefuses;
  Outcome outcome;
};

const SweepCase kCases[] = {
    {"no marker", Folder::noMarker, Owner::none, 0, false, Outcome::removed},
    {"unreadable marker", Folder::unreadableMarker, Owner::none, 0, false, Outcome::removed},
    {"plain file with the prefix", Folder::plainFile, Owner::none, 0, false, Outcome::removed},
    {"older version, no process id", Folder::marked, Owner::none, 60, false, Outcome::recovered},
    {"our own process id", Folder::marked, Owner::self, 60, false, Outcome::recovered},
    {"process of another program", Folder::marked, Owner::otherProgram, 60, false,
     Outcome::recovered},
    {"process no longer running", Folder::marked, Owner::gone, 60, false, Outcome::recovered},
    {"another instance records it", Folder::marked, Owner::ourProgram, 60, false,
     Outcome::leftForOtherInstance},
    {"another instance, updated binary", Folder::marked, Owner::ourProgramUpdated, 60, false,
     Outcome::leftForOtherInstance},
    {"another instance, whatever its age", Folder::marked, Owner::ourProgram, 9'000'000, false,
     Outcome::leftForOtherInstance},
    {"exactly seven days", Folder::marked, Owner::none, 604'800, false, Outcome::recovered},
    {"seven days and a second", Folder::marked, Owner::none, 604'801, false, Outcome::removed},
    {"dated in the future", Folder::marked, Owner::none, -3600, false, Outcome::recovered},
    {"store cannot take it", Folder::marked, Owner::none, 60, true, Outcome::recoveredButKept},
};

class LaunchRecoveryTest : public ::testing::TestWithParam<SweepCase> {
 protected:
  LaunchRecoveryTest() {
    processes.running[2000] = "/usr/bin/editor";
    processes.running[3000] = "/opt/quendix/bin/quendix-recorder";
    processes.running[4000] = "/opt/quendix/bin/quendix-recorder (deleted)";
  }
  static std::optional<std::int32_t> pidOf(Owner owner) {
    switch (owner) {
      case Owner::none:
        return std::nullopt;
      case Owner::self:
        return 1000;
      case Owner::otherProgram:
        return 2000;
      case Owner::ourProgram:
        return 3000;
      case Owner::ourProgramUpdated:
        return 4000;
      case Owner::gone:
        return 5000;
    }
    return std::nullopt;
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  quendix::test::ScratchFolder scratch;
  fs::path root = scratch / "tmp";
  test::LogCapture log;
  std::shared_ptr<test::FakePendingUploadStore> store =
      std::make_shared<test::FakePendingUploadStore>();
  test::FakeProcesses processes;
  TempFileManager manager{root, store, processes};
};

TEST_P(LaunchRecoveryTest, SweepDecidesEachFolder) {
  const SweepCase& c = GetParam();
  const std::string id = "rec-42";
  const fs::path folder = root / ("Quendix-Recording-" + id);
  const fs::path bystander = root / "someone-elses-folder";
  fs::create_directories(bystander);

  Marker marker{id,
                "team-1",
                "user-1",
                clock.wallNow() - std::chrono::seconds(c.ageSeconds),
                ViewportDimensions{1280, 720, 1},
                pidOf(c.owner)};
  switch (c.folder) {
    case Folder::marked:
      fs::create_directories(folder);
      std::ofstream(folder / "session.json") << marker.encode();
      std::ofstream(folder / "video.mp4") << "frames";
      break;
    case Folder::noMarker:
      fs::create_directories(folder);
      std::ofstream(folder / "video.mp4") << "frames";
      break;
    case Folder::unreadableMarker:
      fs::create_directories(folder);
      std::ofstream(folder / "session.json") << R"({"recordingId":"rec-42"})";
      break;
    case Folder::plainFile:
      fs::create_directories(root);
      std::ofstream(folder) << "not a folder";
      break;
  }
  if (c.storeRefuses) store->refused.insert(id);

  manager.recoverOrRemoveRecordingTempDirectories();

  const bool handedToStore =
      c.outcome == Outcome::recovered || c.outcome == Outcome::recoveredButKept;
  ASSERT_EQ(store->recovered.size(), handedToStore ? 1u : 0u);
  if (handedToStore) {
    EXPECT_EQ(store->recovered[0].marker, marker);
    EXPECT_EQ(store->recovered[0].directory, folder);
    EXPECT_TRUE(
        log.contains("Found recording rec-42 from a session that ended unexpectedly — "
                     "recovering it"));
  }
  const bool kept =
      c.outcome == Outcome::recoveredButKept || c.outcome == Outcome::leftForOtherInstance;
  EXPECT_EQ(fs::exists(folder), kept);
  EXPECT_EQ(log.count("Removed Quendix recording temp directory: " + folder.string()),
            kept ? 0u : 1u);
  EXPECT_EQ(log.contains("Leaving Quendix-Recording-rec-42: another Quendix is recording it"),
            c.outcome == Outcome::leftForOtherInstance);
  EXPECT_EQ(log.contains("Deleting interrupted recording rec-42: more than 7 days old"),
            c.ageSeconds > 604'800 && c.outcome == Outcome::removed);
  if (c.folder != Folder::marked) {
    EXPECT_EQ(log.lines().size(), 1u) << "only the removal is logged";
  }
  EXPECT_TRUE(fs::exists(bystander)) << "entries without the prefix are never touched";
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchRecoveryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(LaunchRecoverySweepTest, AMissingTemporaryDirectoryIsQuietlyNothingToDo) {
  quendix::test::ScratchFolder scratch;
  test::LogCapture log;
  test::FakeProcesses processes;
  auto store = std::make_shared<test::FakePendingUploadStore>();
  TempFileManager manager(scratch / "never-made", store, processes);
  manager.recoverOrRemoveRecordingTempDirectories();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(store->recovered.empty());
}

TEST(ProcessExecutableLookupTest, FindsRunningProgramsThroughProc) {
  const ProcExecutableLookup lookup;
  EXPECT_EQ(lookup.currentProcessId(), static_cast<std::int32_t>(::getpid()));
  const auto own = lookup.executableOf(lookup.currentProcessId());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->filename(), "recording_files_tests");

  // The write end closes on exec, so EOF on the read end means the child
  // now runs the sleep program.
  int execDone[2];
  ASSERT_EQ(::pipe2(execDone, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(execDone[1]);
  char ignored;
  while (::read(execDone[0], &ignored, 1) > 0) {
  }
  ::close(execDone[0]);
  const auto childExe = lookup.executableOf(child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(childExe);
  EXPECT_EQ(childExe->filename(), "sleep");
  EXPECT_FALSE(childExe->string().starts_with(own->string()));
  EXPECT_EQ(lookup.executableOf(child), std::nullopt) << "gone once reaped";
  EXPECT_EQ(lookup.executableOf(-1), std::nullopt);
}

}  // namespace
}  // namespace quendix
