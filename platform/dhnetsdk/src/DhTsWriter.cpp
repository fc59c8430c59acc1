#include "DhTsWriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

DhTsWriter::~DhTsWriter() { Close(); }

int DhTsWriter::OnWrite(void* opaque, uint8_t* data, int size) {
    DhTsWriter* self = static_cast<DhTsWriter*>(opaque);
    self->m_out.insert(self->m_out.end(), data, data + size);
    return size;
}

int DhTsWriter::Open(const devicewire::WireOpenReply& reply) {
    Close();
    if (avformat_alloc_output_context2(&m_context, nullptr, "mpegts", nullptr) < 0) return -1;
    AVStream* stream = avformat_new_stream(m_context, nullptr);
    const int kBufferSize = 4096;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    m_context->pb =
        buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &DhTsWriter::OnWrite, nullptr) : nullptr;
    if (!stream || !m_context->pb) {
        if (!m_context->pb) av_free(buffer);
        Close();
        return -1;
    }
    stream->time_base = AVRational{1, 90000};
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = reply.codec == devicewire::WIRE_CODEC_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    stream->codecpar->width = reply.width;
    stream->codecpar->height = reply.height;
    // Each video PES announces its length where it fits the field, so a
    // receiver knows a frame is complete without waiting for the next.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "omit_video_pes_length", "0", 0);
    const int written = avformat_write_header(m_context, &options);
    av_dict_free(&options);
    if (written < 0) {
        Close();
        return -1;
    }
    return 0;
}

int DhTsWriter::Write(const devicewire::WireFrame& frame) {
    if (!m_context) return -1;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return -1;
    // The packet only borrows the frame's bytes. It holds no buffer reference, so av_packet_free
    // leaves them alone.
    packet->data = const_cast<uint8_t*>(frame.data);
    packet->size = static_cast<int>(frame.size);
    packet->stream_index = 0;
    packet->pts = frame.pts;
    packet->dts = frame.dts;
    if (frame.key) packet->flags |= AV_PKT_FLAG_KEY;
    int r = av_write_frame(m_context, packet);
    av_packet_free(&packet);
    // Pushes the written bytes through OnWrite now, so the next Take finds them even when the
    // 4096-byte buffer is not full.
    avio_flush(m_context->pb);
    return r < 0 ? -1 : 0;
}

void DhTsWriter::Finish() {
    if (!m_context) return;
    av_write_trailer(m_context);
    avio_flush(m_context->pb);
    Close();
}

std::vector<uint8_t> DhTsWriter::Take() {
    std::vector<uint8_t> out;
    out.swap(m_out);
    return out;
}

void DhTsWriter::Close() {
    if (!m_context) return;
    if (m_context->pb) {
        // Freed through pb because libavformat may have replaced the buffer that Open allocated.
        av_freep(&m_context->pb->buffer);
        avio_context_free(&m_context->pb);
    }
    avformat_free_context(m_context);
    m_context = nullptr;
}
