#pragma once
// How a short-lived tool's process keeps the memory it frees.

namespace platform {

// A tool that builds large arrays phase after phase and frees them between
// phases would have the C library give the freed top of the heap back to
// the kernel each time, and then take it again page by page, each page a
// fault, in the next phase. This keeps freed memory (up to 64 MiB) in the
// process and serves arrays up to 4 MiB from the heap, so a phase reuses
// the pages of the one before. For a run of milliseconds, or a watcher
// that builds the same level again and again, that costs nothing.
void keepFreedMemory();

}  // namespace platform
