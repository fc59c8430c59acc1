#include "ProcessProbe.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "windows.h"

namespace {

// Entries of a /proc folder, without "." and "..".
int CountEntries(const char* path) {
    DIR* dir = opendir(path);
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

int64_t ResidentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

}  // namespace

ProcessSample ProcessProbe::Take() {
    ProcessSample s;
    // Free pages the allocator still keeps (holes between blocks in use) are
    // given back first, so the figure is what the process holds.
    malloc_trim(0);
    s.rssKb = ResidentKb();
    const struct mallinfo2 heap = mallinfo2();
    s.heapInUseKb = static_cast<int64_t>((heap.uordblks + heap.hblkhd) / 1024);
    // The count includes the descriptor that reads the folder.
    s.fds = CountEntries("/proc/self/fd") - 1;
    s.threads = Threads();
    s.gdiObjects = static_cast<int>(GetGuiResources(nullptr, GR_GDIOBJECTS));
    return s;
}

int ProcessProbe::Threads() { return CountEntries("/proc/self/task"); }
