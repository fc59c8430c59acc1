#pragma once
// What a long-running host watches for creep: the process's resident memory,
// open file descriptors, threads and GDI objects, read from /proc and from
// our GDI layer. Called on the host's thread.

#include <cstdint>

struct ProcessSample {
    int64_t rssKb = 0;
    int64_t heapInUseKb = 0;  // what the allocator has handed out and not got back
    int fds = 0;
    int threads = 0;
    int gdiObjects = 0;
};

class ProcessProbe {
public:
    static ProcessSample Take();
    // The thread count alone, without the cost of a whole sample.
    static int Threads();
};
