/*
 * Classifies an access unit by walking its NAL headers until the first slice, whose type settles
 * the answer. NextNalHeader finds each header, and the next search resumes from there.
 */
#include "AccessUnitFrameType.h"

#include <cstring>

#include "MediaFormat.h"

namespace {

// The offset of the first NAL header byte after a start code at or after
// from, or -1 when no start code follows.
int NextNalHeader(const unsigned char* data, int size, int from) {
    for (int i = from; i + 3 <= size;) {
        const void* zero = std::memchr(data + i, 0, static_cast<size_t>(size - i));
        if (!zero) return -1;
        i = static_cast<int>(static_cast<const unsigned char*>(zero) - data);
        // A start code with no byte after it is ignored. In a four-byte start code the match comes
        // at the second zero.
        if (i + 3 < size && data[i + 1] == 0 && data[i + 2] == 1) return i + 3;
        ++i;
    }
    return -1;
}

}  // namespace

int FrameTypeOfAccessUnit(const unsigned char* data, int size, int codecFmt) {
    if (!data || size <= 0 || (codecFmt != CODEC_FMT_H264 && codecFmt != CODEC_FMT_H265)) return FRAME_TYPE_OTHER;
    for (int at = NextNalHeader(data, size, 0); at >= 0; at = NextNalHeader(data, size, at)) {
        if (codecFmt == CODEC_FMT_H264) {
            const int type = data[at] & 0x1F;
            if (type >= 1 && type <= 5) return type == 5 ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER;
        } else {
            const int type = (data[at] >> 1) & 0x3F;
            // H.265 types 0 to 31 are slice data; parameter sets and SEI lie above and keep the
            // loop going.
            if (type <= 31) return type >= 16 && type <= 23 ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER;
        }
    }
    return FRAME_TYPE_OTHER;
}
