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

// Backs the process's memory with small pages only. The video encoder
// asks for huge pages for each of its large blocks, so the kernel rounds
// every such block up to whole 2 MB pages and makes all of it resident:
// with the main and the companion encoders about 13 MB that no picture
// touches. Encoding is a few per cent slower on small pages, well inside
// the time a frame has. Without kernel support nothing changes.
void keepPagesSmall();

}  // namespace quendix
