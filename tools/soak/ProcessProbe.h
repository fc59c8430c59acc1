#pragma once
// What a long-running host watches for creep: the process's resident memory,
// open file descriptors, threads and GDI objects, read from /proc and from
// our GDI layer. Called on the host's thread.
//
// The allocator keeps freed memory resident (per-thread arenas, each with
// room at its top), more of it the more threads ran at once; that grows in
// steps with the machine's load and stays bounded. A leak is memory someone
// still holds, so the held figure is read after malloc_trim has given the
// free pages back; the plain resident figure is read before.
#include <cstdint>

struct ProcessSample {
    int64_t rssKb = 0;   // resident, as the allocator left it
    int64_t heldKb = 0;  // resident once the allocator returned its free pages
    int fds = 0;
    int threads = 0;
    int gdiObjects = 0;
};

class ProcessProbe {
public:
    static ProcessSample Take();
};
