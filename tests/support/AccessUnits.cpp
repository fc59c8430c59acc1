/*
 * Demuxes a clip with libavformat and copies the packets of its best video stream, in the order
 * they are read, into units that own their bytes.
 */
#include "AccessUnits.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace testsupport {

std::vector<AccessUnit> ReadAccessUnits(const std::string& path) {
    std::vector<AccessUnit> units;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return units;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        while (video >= 0 && packet != nullptr && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video) {
                AccessUnit unit;
                unit.bytes.assign(packet->data, packet->data + packet->size);
                // Rescales from the stream's own time base to 90 kHz: at 1/25, pts 2 becomes 7200.
                // The no-pts marker bypasses this, since scaling would turn it into an ordinary
                // number.
                unit.pts = packet->pts == AV_NOPTS_VALUE
                               ? AV_NOPTS_VALUE
                               : av_rescale_q(packet->pts, format->streams[video]->time_base, AVRational{1, 90000});
                unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                units.push_back(std::move(unit));
            }
            // Each successful read holds a reference, so packets of other streams must be released
            // too.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return units;
}

}  // namespace testsupport
