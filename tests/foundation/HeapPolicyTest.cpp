#include "foundation/HeapPolicy.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quendix {
namespace {

// Pages of [start, start + length) that are resident.
std::size_t residentPages(void* start, std::size_t length) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((length + page - 1) / page);
  if (::mincore(start, length, pages.data()) != 0) return 0;
  std::size_t resident = 0;
  for (const unsigned char p : pages) resident += p & 1;
  return resident;
}

// A block advised for huge pages, as the video encoder advises its planes:
// one byte written makes one small page resident, not a whole 2 MB page.
TEST(HeapPolicyTest, ABlockAdvisedForHugePagesTakesOnlyThePagesWritten) {
  keepPagesSmall();
  constexpr std::size_t kHuge = 2 * 1024 * 1024;
  void* mapping =
      ::mmap(nullptr, 3 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  // A whole huge page inside the mapping, so that one could back it.
  auto* aligned = reinterpret_cast<std::uint8_t*>(
      (reinterpret_cast<std::uintptr_t>(mapping) + kHuge - 1) & ~(kHuge - 1));
  ::madvise(aligned, kHuge, MADV_HUGEPAGE);
  aligned[0] = 1;
  EXPECT_EQ(residentPages(aligned, kHuge), 1u);
  ::munmap(mapping, 3 * kHuge);
}

}  // namespace
}  // namespace quendix
