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

// At most two heaps for all threads. By default each thread that
// allocates while others hold the heaps gets one of up to eight per core,
// and every recording starts dozens of short-lived threads: the blocks
// that outlive a recording pin freed memory in whichever heaps they land
// in, and the program started each recording a few megabytes larger (5 to
// 15 MB from the second recording to the tenth; 2 to 5 MB with two).
// The threads of a recording allocate little per frame, so they seldom
// wait for a heap. Called once, before any thread starts.
void shareThreadHeaps();

// Backs the process's memory with small pages only. The video encoder
// asks for huge pages for each of its large blocks, so the kernel rounds
// every such block up to whole 2 MB pages and makes all of it resident:
// with the main and the companion encoders about 13 MB that no picture
// touches. Encoding is a few per cent slower on small pages, well inside
// the time a frame has. Without kernel support nothing changes.
void keepPagesSmall();

// Hands the free pages inside the heaps back to the system. The blocks a
// recording frees when it ends leave free pages among blocks that outlive
// it, and the heaps keep those until a later block reuses them: without
// this the idle program held 15 to 19 MB of anonymous memory between
// recordings, 2.6 MB more after the tenth than after the second; with it
// 11 to 12 MB, 0.5 MB more. Any thread; takes the heaps' locks for a
// moment.
void returnFreeHeapPages();

}  // namespace quendix
