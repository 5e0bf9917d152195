#include "foundation/HeapPolicy.h"

#include <malloc.h>
#include <sys/prctl.h>

namespace quendix {

void keepLargeBlocksOutOfThreadHeaps() {
  // A fixed threshold also keeps the trim threshold fixed, so a heap's free
  // top goes back beyond 128 KiB instead of beyond twice the largest block.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void shareThreadHeaps() {
  mallopt(M_ARENA_MAX, 2);
}

void keepPagesSmall() {
  // For the whole process and the programs it starts; a kernel without
  // it answers EINVAL.
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

void returnFreeHeapPages() {
  malloc_trim(0);
}

}  // namespace quendix
