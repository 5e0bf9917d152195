#pragma once

namespace quendix {

// Keeps blocks of a quarter megabyte and more (pictures, encoder planes,
// packet pools) in mappings of their own that go back to the system when
// freed. Without it the C library raises its mapping threshold to the
// largest block freed so far, so after the first recording every picture
// lands in the heap of whichever thread allocated it, and each of the
// dozens of threads' heaps keeps its freed pictures: the program grew by
// tens of megabytes with every recording. Called once, before any thread
// starts.
void keepLargeBlocksOutOfThreadHeaps();

}  // namespace quendix
