#include <gtest/gtest.h>
#include <pthread.h>

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/ThreadName.h"

namespace quendix {
namespace {

TEST(ThreadNameTest, LabelsBecomeKernelThreadNamesOfAtMost15Bytes) {
  struct Row {
    const char* label;
    const char* name;
  };
  const Row rows[] = {
      {"com.quendix.screenCapture.control", "s.control"},
      {"com.quendix.videoWriter.encoder", "v.encoder"},
      {"ScreenRecorder.AssetWriterQueue", "S.AssetWriterQu"},
      {"com.quendix.upload", "upload"},
      {"short", "short"},
      {"averyveryverylongname", "averyveryverylo"},
  };
  for (const Row& r : rows) EXPECT_EQ(threadNameFor(r.label), r.name) << r.label;
}

TEST(ThreadNameTest, AQueuesThreadsCarryItsName) {
  DispatchQueue queue("com.quendix.videoWriter.encoder");
  char name[16] = {};
  DispatchSemaphore done(0);
  queue.async([&] {
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    done.signal();
  });
  ASSERT_TRUE(done.wait(std::chrono::seconds(10)));
  EXPECT_STREQ(name, "v.encoder");
}

}  // namespace
}  // namespace quendix
