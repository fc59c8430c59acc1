#pragma once
// When a decoder may use libavcodec's frame threads, and how many. One
// thread per picture keeps a wall of many 1080p views from paying for idle
// threads; a picture above 1920x1080, or a stream whose frames pile up in
// the pool, gets frame threads: each thread decodes a picture of its own, so
// any H.264/H.265 stream gains (slice threads need several slices or
// wavefronts in the stream, which cameras rarely send). The cost is latency:
// a picture comes out threads - 1 frames later than single-threaded (on two
// processors 3 threads, 80 ms at 25 fps; from three on 4 threads, 120 ms).
#include <cstddef>
#include <cstdint>

namespace DecodeThreading {

// At most this many frame threads, fewer when the process may run on fewer
// processors.
constexpr int kMaxThreads = 4;
// Frames waiting in the pool (half of it) at which the stream counts as
// falling behind its frame rate.
constexpr size_t kBehindBacklog = 50;
// Share of the decode thread's time spent decoding from which decoding is
// what holds a falling-behind stream back.
constexpr double kBusyShare = 0.5;

bool IsAboveFullHd(int width, int height);
// One more than the processors this process may run on (as libavcodec's own
// automatic count), so that a worker keeps decoding while the decode thread
// packs and presents the picture before; at most kMaxThreads, and 1 (none)
// on a single processor.
int FrameThreadCount();
// True when the Annex-B access unit starts a point where a freshly opened
// decoder can begin: an H.264 IDR slice or sequence parameter set, an H.265
// IRAP slice or parameter set. codecFmt 1 H.264, 2 H.265.
bool StartsRandomAccess(const unsigned char* data, size_t size, int codecFmt);

}  // namespace DecodeThreading
