#include <gtest/gtest.h>
#include <sys/file.h>

#include <fstream>

#include "platform/files/ChildProcess.h"
#include "platform/files/linux/LockFileInstanceRegistry.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using test::ChildProcess;
using test::ScratchFolder;

class LockFileInstanceRegistryTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  std::filesystem::path folder = scratch / "instances";

  std::unique_ptr<ChildProcess> startOtherCopy() {
    auto child =
        std::make_unique<ChildProcess>(std::vector<std::string>{QUENDIX_REGISTRY_CHILD, folder});
    EXPECT_EQ(child->readLine(), "ready");
    return child;
  }
};

TEST_F(LockFileInstanceRegistryTest, ThisProcessAloneIsNoOtherInstance) {
  LockFileInstanceRegistry registry(folder);
  EXPECT_FALSE(registry.isAnotherInstanceRunning());  // no folder yet
  registry.registerThisProcess();
  registry.registerThisProcess();  // once is enough
  EXPECT_TRUE(registry.isRegistered());
  EXPECT_EQ(test::modeOf(folder), 0700u);
  EXPECT_FALSE(registry.isAnotherInstanceRunning());
  EXPECT_TRUE(std::filesystem::exists(folder / (std::to_string(::getpid()) + ".lock")));
}

TEST_F(LockFileInstanceRegistryTest, SeesAnotherLiveCopyUntilItIsKilled) {
  LockFileInstanceRegistry registry(folder);
  registry.registerThisProcess();
  auto other = startOtherCopy();
  const auto otherFile = folder / (std::to_string(other->pid()) + ".lock");
  ASSERT_TRUE(std::filesystem::exists(otherFile));
  EXPECT_TRUE(registry.isAnotherInstanceRunning());
  EXPECT_TRUE(registry.isAnotherInstanceRunning());  // checking takes nothing away

  other->kill();  // the kernel drops its lock; its file stays behind
  EXPECT_FALSE(registry.isAnotherInstanceRunning());
  EXPECT_FALSE(std::filesystem::exists(otherFile)) << "the leftover is cleaned up";
}

TEST_F(LockFileInstanceRegistryTest, AnUnregisteredCheckerStillSeesOthers) {
  auto other = startOtherCopy();
  LockFileInstanceRegistry checker(folder);
  EXPECT_TRUE(checker.isAnotherInstanceRunning());
  other->closeInput();
  other->waitForExit();
  EXPECT_FALSE(checker.isAnotherInstanceRunning());
}

TEST_F(LockFileInstanceRegistryTest, LeftoversAndHiddenFilesCountForNothing) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "999999.lock") << "999999\n";  // a dead process's file
  std::ofstream(folder / ".123.456.tmp") << "";         // a registration in progress
  LockFileInstanceRegistry registry(folder);
  EXPECT_FALSE(registry.isAnotherInstanceRunning());
  EXPECT_FALSE(std::filesystem::exists(folder / "999999.lock"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".123.456.tmp"));
}

TEST_F(LockFileInstanceRegistryTest, RegistrationGoesAwayWithTheRegistry) {
  const auto own = folder / (std::to_string(::getpid()) + ".lock");
  {
    LockFileInstanceRegistry registry(folder);
    registry.registerThisProcess();
    EXPECT_TRUE(std::filesystem::exists(own));
  }
  EXPECT_FALSE(std::filesystem::exists(own));
}

}  // namespace
}  // namespace quendix
