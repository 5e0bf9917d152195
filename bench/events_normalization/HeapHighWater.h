#pragma once

#include <cstddef>

namespace quendix::bench {

// Bytes this program holds through operator new, counted by the program's
// own replacement of the global allocation functions: the figure a pass's
// memory goal is judged by, free of what the C library keeps cached.
std::size_t heapBytesInUse();
// The most held since the last reset.
std::size_t heapHighWater();
// Starts a new high-water mark at what is held now.
void resetHeapHighWater();

}  // namespace quendix::bench
