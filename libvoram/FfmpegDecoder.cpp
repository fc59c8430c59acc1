#include "FfmpegDecoder.h"

#include <algorithm>
#include <cstring>

#include "DecodeThreading.h"
#include "Diagnostics.h"
#include "KeptPictureImpl.h"
#include "MediaFormat.h"
#include "VideoDecoderCallback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

FfmpegDecoder::FfmpegDecoder(VideoDecoderCallback* callback, enDecodeUseType useType)
    : VideoDecoder(callback), m_useType(useType), m_frameThreads(DecodeThreading::FrameThreadCount()) {}

FfmpegDecoder::~FfmpegDecoder() { Close(); }

int FfmpegDecoder::Open(int codecFmt, int /*outPixfmt*/) {
    // Whatever an earlier failed attempt left behind.
    Close();

    m_codecFmt = codecFmt;
    if (!(m_useType == DECODE_USE_QSV && OpenQuickSync(codecFmt)) && OpenSoftware(codecFmt, 1) != 0) return -1;

    m_AVFrame.reset(av_frame_alloc());
    if (m_AVFrame == nullptr) {
        LogError("FfmpegDecoder::Open() error. av_frame_alloc() error");
        return -1;
    }
    m_AVPacket.reset(av_packet_alloc());
    if (m_AVPacket == nullptr) {
        LogError("FfmpegDecoder::Open() error. av_packet_alloc() error");
        return -1;
    }
    m_opened.store(true, std::memory_order_release);
    LogInfo("FfmpegDecoder::Open() success");
    return 0;
}

bool FfmpegDecoder::OpenQuickSync(int codecFmt) {
    const AVCodec* codec = avcodec_find_decoder_by_name(codecFmt == CODEC_FMT_H265 ? "hevc_qsv" : "h264_qsv");
    if (codec == nullptr) return false;
    // FFmpeg's Quick Sync decoders open without the hardware and only fail at
    // the first packet, so ask for a Quick Sync device first; without one the
    // software decoder is used.
    AVBufferRef* device = nullptr;
    const int deviceResult = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_QSV, nullptr, nullptr, 0);
    av_buffer_unref(&device);
    if (deviceResult < 0) {
        LogInfo("FfmpegDecoder::Open() no Quick Sync device, using the software decoder");
        return false;
    }
    m_AVCodecCtx.reset(avcodec_alloc_context3(codec));
    if (m_AVCodecCtx != nullptr) m_sizeGuard.Install(m_AVCodecCtx.get(), nullptr);
    if (m_AVCodecCtx == nullptr || avcodec_open2(m_AVCodecCtx.get(), codec, nullptr) < 0) {
        LogInfo("FfmpegDecoder::Open() Quick Sync decoder did not open, using the software decoder");
        m_AVCodecCtx.reset();
        return false;
    }
    m_isSoftDecode = 0;
    return true;
}

int FfmpegDecoder::OpenSoftware(int codecFmt, int threads) {
    const AVCodec* codec = avcodec_find_decoder(codecFmt == CODEC_FMT_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    m_isSoftDecode = 1;
    if (codec == nullptr) {
        LogError("FfmpegDecoder::Open() error. NULL == pAVCodec");
        return -1;
    }
    m_AVCodecCtx.reset(avcodec_alloc_context3(codec));
    if (m_AVCodecCtx == nullptr) {
        LogError("FfmpegDecoder::Open() error. NULL == m_AVCodecCtx");
        return -1;
    }
    // The decoder learns size, extra data and format from the stream. With
    // one thread it decodes on the calling thread only.
    m_AVCodecCtx->thread_count = threads;
    m_AVCodecCtx->thread_type = threads > 1 ? FF_THREAD_FRAME : 0;
    // Every picture passes the size guard, then is decoded straight into
    // packed buffers where the codec allows; frame threads ask for them from
    // threads of their own (DirectPictureBuffers is safe for that).
    m_sizeGuard.Install(m_AVCodecCtx.get(), &m_directBuffers);
    m_AVCodecCtx->skip_frame = m_keyFramesOnly ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    if (avcodec_open2(m_AVCodecCtx.get(), codec, nullptr) < 0) {
        LogError("FfmpegDecoder::Open() error. avcodec_open2() error");
        return -1;
    }
    return 0;
}

int FfmpegDecoder::Close() {
    m_opened.store(false, std::memory_order_release);
    m_AVCodecCtx.reset();
    m_AVFrame.reset();
    m_AVPacket.reset();
    m_packed.reset();
    return 0;
}

void FfmpegDecoder::SetKeyFramesOnly(bool on) {
    if (on == m_keyFramesOnly) return;
    m_keyFramesOnly = on;
    // libavcodec reads the field per packet: the change applies from the next one.
    if (m_AVCodecCtx) m_AVCodecCtx->skip_frame = on ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    LogInfo("FfmpegDecoder::SetKeyFramesOnly() ", on ? "key frames only" : "every frame");
}

void FfmpegDecoder::FramesPilingUp() {
    // A renderer or a callback that holds the thread gains nothing from
    // decoding threads; only decoding that fills the thread does.
    if (m_decodeShare >= DecodeThreading::kBusyShare) m_fallingBehind = true;
}

bool FfmpegDecoder::ShouldSwitchToThreads(const unsigned char* data, uint32_t size) const {
    if (m_threadsTried || m_frameThreads < 2 || m_isSoftDecode != 1) return false;
    if (!m_fallingBehind && !DecodeThreading::IsAboveFullHd(m_AVCodecCtx->width, m_AVCodecCtx->height)) return false;
    // Pictures still held in the old decoder are lost at the switch: none
    // before the first picture, and a new decoder needs a random-access point.
    return !m_deliveredSinceOpen || DecodeThreading::StartsRandomAccess(data, size, m_codecFmt);
}

bool FfmpegDecoder::ReopenWithThreads() {
    m_threadsTried = true;  // one attempt per decoder
    m_AVCodecCtx.reset();
    if (OpenSoftware(m_codecFmt, m_frameThreads) == 0) {
        LogInfo("FfmpegDecoder::Decode() decoding on frame threads: ", m_frameThreads);
        return true;
    }
    m_AVCodecCtx.reset();
    if (OpenSoftware(m_codecFmt, 1) == 0) return true;
    m_AVCodecCtx.reset();
    m_opened.store(false, std::memory_order_release);
    return false;
}

void FfmpegDecoder::NoteDecodeTime(std::chrono::steady_clock::time_point started) {
    const auto now = std::chrono::steady_clock::now();
    if (m_lastDecodeStart.time_since_epoch().count() != 0 && started > m_lastDecodeStart) {
        const double share = std::chrono::duration<double>(now - started).count() /
                             std::chrono::duration<double>(started - m_lastDecodeStart).count();
        m_decodeShare += (std::min(share, 1.0) - m_decodeShare) / 32;
    }
    m_lastDecodeStart = started;
}

int FfmpegDecoder::SendPacket(const unsigned char* data, uint32_t size) {
    // A padded copy in the reused packet buffer; should that fail, the packet
    // points at the caller's bytes and libavcodec takes a copy of its own.
    av_packet_unref(m_AVPacket.get());
    if (!m_packetBuffer.Fill(m_AVPacket.get(), data, size)) {
        av_packet_unref(m_AVPacket.get());
        m_AVPacket->data = const_cast<unsigned char*>(data);
        m_AVPacket->size = static_cast<int>(size);
    }
    const int result = avcodec_send_packet(m_AVCodecCtx.get(), m_AVPacket.get());
    av_packet_unref(m_AVPacket.get());
    return result;
}

int FfmpegDecoder::Decode(const unsigned char* data, uint32_t size, int64_t pts, uint64_t seq) {
    if (data == nullptr || size == 0 || !m_opened.load(std::memory_order_acquire)) return -1;

    const auto started = std::chrono::steady_clock::now();
    int result = SendPacket(data, size);
    m_lastPts = pts;
    m_lastSeq = seq;
    // The size is known once a packet carrying the parameter sets has been
    // sent; the same packet then goes to the threaded decoder as its first.
    if (ShouldSwitchToThreads(data, size)) {
        if (!ReopenWithThreads()) return -1;
        m_deliveredSinceOpen = false;
        result = SendPacket(data, size);
    }
    if (result < 0) {
        LogAvError(result);
        ReportRefusedPicture(seq);
        return -1;
    }
    // At most one picture per packet; a decoder that holds pictures back
    // hands out an earlier one, which then carries this packet's pts and seq.
    result = avcodec_receive_frame(m_AVCodecCtx.get(), m_AVFrame.get());
    NoteDecodeTime(started);
    // A refused picture fails its packet, or only leaves no picture to take.
    ReportRefusedPicture(seq);
    if (result == AVERROR(EAGAIN)) {
        if (!m_keyFramesOnly) LogInfo("FfmpegDecoder::Decode() error. gotPicture <= 0");
        return -1;
    }
    if (result < 0) {
        LogAvError(result);
        return -1;
    }
    return DeliverFrame(pts, seq) ? 0 : -1;
}

bool FfmpegDecoder::DeliverFrame(int64_t pts, uint64_t seq) {
    const AVFrame* frame = m_AVFrame.get();
    const bool direct = DirectPictureBuffers::IsPacked(frame);
    NotePicturePath(direct);
    const unsigned char* picture = nullptr;
    AVBufferRef* buffer = nullptr;
    if (direct) {
        m_width = frame->width;
        m_height = frame->height;
        picture = frame->data[0];
        buffer = frame->buf[0];
    } else if (PackPicture(frame)) {
        picture = m_packed->data;
        buffer = m_packed.get();
    }
    if (picture != nullptr) {
        m_deliveredSinceOpen = true;
        // The picture stays the codec's (or m_packed's) until released
        // below, unless the callback keeps it (KeepPicture).
        m_delivering = picture;
        m_deliveringBuffer = buffer;
        if (m_callback != nullptr) m_callback->OnDecodedFrame(picture, m_width, m_height, pts, seq, m_isSoftDecode);
        m_delivering = nullptr;
        m_deliveringBuffer = nullptr;
    }
    m_packed.reset();
    av_frame_unref(m_AVFrame.get());
    return picture != nullptr;
}

IKeptPicture* FfmpegDecoder::KeepPicture(const unsigned char* picture) {
    if (picture == nullptr || picture != m_delivering) return nullptr;
    return KeptPictureImpl::Create(m_deliveringBuffer, picture, m_width, m_height);
}

void FfmpegDecoder::NotePicturePath(bool direct) {
    const PicturePath path = direct ? PicturePath::Direct : PicturePath::Copied;
    if (path == m_picturePath) return;
    m_picturePath = path;
    LogInfo(direct ? "FfmpegDecoder::Decode() pictures decoded straight into packed I420 buffers"
                   : "FfmpegDecoder::Decode() pictures copied into a packed I420 buffer");
}

void FfmpegDecoder::ReportRefusedPicture(uint64_t seq) {
    int width = 0, height = 0;
    if (m_sizeGuard.TakeRefusal(width, height) && m_callback != nullptr)
        m_callback->OnPictureRefused(width, height, seq);
}

int FfmpegDecoder::Flush() {
    if (!m_opened.load(std::memory_order_acquire)) return -1;
    // The end-of-stream packet makes the codec hand out what it held back.
    // Those pictures carry the time and number of the last packet: the
    // packets' own no longer travel with them.
    if (avcodec_send_packet(m_AVCodecCtx.get(), nullptr) >= 0) {
        while (avcodec_receive_frame(m_AVCodecCtx.get(), m_AVFrame.get()) >= 0)
            DeliverFrame(m_lastPts, m_lastSeq);
    }
    avcodec_flush_buffers(m_AVCodecCtx.get());
    return 0;
}

int FfmpegDecoder::Discard() {
    if (!m_opened.load(std::memory_order_acquire)) return -1;
    avcodec_flush_buffers(m_AVCodecCtx.get());
    return 0;
}

bool FfmpegDecoder::PackPicture(const AVFrame* frame) {
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0) return false;
    const PackedI420 layout(w, h);
    m_packed.reset(m_directBuffers.Take(w, h));
    if (!m_packed) {
        LogError("FfmpegDecoder::Decode() error. cannot allocate picture of bytes:", layout.BufferSize());
        m_width = m_height = 0;
        return false;
    }
    m_width = w;
    m_height = h;

    const AVFrame* planar = frame;
    if (!Yuv420Converter::IsPlanar420(frame->format)) {
        planar = m_converter.Convert(frame);
        if (planar == nullptr) {
            LogError("FfmpegDecoder::Decode() error. cannot convert pixel format:", frame->format);
            return false;
        }
    }

    // The packed layout drops the odd chroma row or column of an odd size;
    // the padding after the planes is zeroed so the caller never reads
    // undefined bytes (a reused buffer holds an earlier picture's).
    unsigned char* out = m_packed->data;
    for (int r = 0; r < h; ++r, out += w)
        std::memcpy(out, planar->data[0] + r * planar->linesize[0], w);
    for (int plane = 1; plane <= 2; ++plane) {
        for (int r = 0; r < layout.ChromaHeight(); ++r, out += layout.ChromaWidth())
            std::memcpy(out, planar->data[plane] + r * planar->linesize[plane], layout.ChromaWidth());
    }
    std::memset(out, 0, m_packed->data + layout.BufferSize() - out);
    return true;
}

void FfmpegDecoder::LogAvError(int errorCode) {
    char text[256] = {0};
    av_strerror(errorCode, text, sizeof(text) - 1);
    LogError("FfmpegDecoder::Decode() error.", text);
}
