#include "DecodeThreading.h"

#include <sched.h>

#include <algorithm>

#include "MediaFormat.h"

namespace DecodeThreading {

namespace {
enum enNalKind { enNalOther, enNalRandomAccess, enNalOtherSlice };

enNalKind KindOf(unsigned char header, int codecFmt) {
    if (codecFmt == CODEC_FMT_H265) {
        const int type = (header >> 1) & 0x3F;
        if ((type >= 16 && type <= 21) || (type >= 32 && type <= 34)) return enNalRandomAccess;  // IRAP, VPS/SPS/PPS
        return type < 32 ? enNalOtherSlice : enNalOther;
    }
    const int type = header & 0x1F;
    if (type == 5 || type == 7) return enNalRandomAccess;  // IDR slice, SPS
    return type >= 1 && type <= 4 ? enNalOtherSlice : enNalOther;
}
}  // namespace

bool IsAboveFullHd(int width, int height) { return width > 1920 || height > 1080; }

int FrameThreadCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 1;
    const int processors = CPU_COUNT(&allowed);
    return processors < 2 ? 1 : std::min(kMaxThreads, processors + 1);
}

bool StartsRandomAccess(const unsigned char* data, size_t size, int codecFmt) {
    // Every NAL unit follows a 00 00 01 start code (the 4-byte form ends the
    // same). Parameter sets come before the slices, so the first slice
    // decides and the slice data after it is not scanned.
    for (size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        const enNalKind kind = KindOf(data[i + 3], codecFmt);
        if (kind != enNalOther) return kind == enNalRandomAccess;
        i += 2;
    }
    return false;
}

}  // namespace DecodeThreading
