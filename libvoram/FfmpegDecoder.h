#pragma once
// Decodes H.264/H.265 access units with libavcodec (one packet in, at most
// one picture out per Decode call) and hands each picture to the callback as
// a packed I420 picture: decoded straight into a pooled packed buffer where
// the codec allows (DirectPictureBuffers.h), else copied into one. While the
// callback runs, KeepPicture keeps the picture handed over past the call.
//
// Opens single-threaded; a picture above 1920x1080, or a stream that falls
// behind because decoding takes most of the decode thread's time, switches
// it to libavcodec's frame threads (DecodeThreading.h) at a point where a
// fresh decoder can start: before any picture has come out, or at the next
// random-access packet.
//
// Threads: Open runs on the producer's thread, Decode and FramesPilingUp on
// the decode thread.
// The codec objects are published by m_opened (set last by a successful
// Open); Decode touches them only after it has seen m_opened, and Open is
// never called again once it has succeeded.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "DirectPictureBuffers.h"
#include "FfmpegHandles.h"
#include "PacketBuffer.h"
#include "PictureSizeGuard.h"
#include "voram/IVideoDecode.h"
#include "VideoDecoder.h"
#include "Yuv420Converter.h"

struct AVFrame;

class FfmpegDecoder : public VideoDecoder {
public:
    FfmpegDecoder(VideoDecoderCallback* callback, enDecodeUseType useType);
    ~FfmpegDecoder() override;

    int Open(int codecFmt, int outPixfmt) override;
    int Close() override;
    int Decode(const unsigned char* data, uint32_t size, int64_t pts, uint64_t seq) override;
    int Flush() override;
    int Discard() override;
    void FramesPilingUp() override;
    void SetKeyFramesOnly(bool on) override;
    IKeptPicture* KeepPicture(const unsigned char* picture) override;

private:
    // Tries the Quick Sync decoder for use type 2; on success the context is
    // open and m_isSoftDecode is 0.
    bool OpenQuickSync(int codecFmt);
    // Finds the software decoder by codec id and opens it (m_isSoftDecode 1).
    int OpenSoftware(int codecFmt, int threads);
    // Decode thread: true when this packet should go to a frame-threaded
    // decoder instead, and one can start at it.
    bool ShouldSwitchToThreads(const unsigned char* data, uint32_t size) const;
    // Reopens the software decoder with frame threads, or single-threaded
    // again when that fails; false when no decoder could be opened.
    bool ReopenWithThreads();
    int SendPacket(const unsigned char* data, uint32_t size);
    // Adds the libavcodec time of the Decode that began at `started` to
    // m_decodeShare.
    void NoteDecodeTime(std::chrono::steady_clock::time_point started);
    // Writes the frame as packed I420 into a pool buffer (m_packed); false
    // when the picture cannot be delivered.
    bool PackPicture(const AVFrame* frame);
    void LogAvError(int errorCode);
    // After a failed packet: tells the callback of a picture refused for its
    // size (once per size).
    void ReportRefusedPicture(uint64_t seq);
    // Hands the received m_AVFrame to the callback: in place when it lies in
    // a packed buffer, else packed into m_packed first.
    bool DeliverFrame(int64_t pts, uint64_t seq);
    // Logs when pictures start to take the other of the two paths.
    void NotePicturePath(bool direct);
    enum class PicturePath { None, Direct, Copied };

    enDecodeUseType m_useType;
    DirectPictureBuffers m_directBuffers;  // outlives the codec context that draws from it
    // Decode thread only: the pool buffer a copied picture is packed into
    // (one reference, dropped after its callback), and the picture being
    // handed to the callback with the buffer it lies in (not owned; null
    // outside the callback).
    FfmpegBufferPtr m_packed;
    const unsigned char* m_delivering = nullptr;
    AVBufferRef* m_deliveringBuffer = nullptr;
    PicturePath m_picturePath = PicturePath::None;  // decode thread only
    FfmpegCodecContextPtr m_AVCodecCtx;
    FfmpegFramePtr m_AVFrame;
    FfmpegPacketPtr m_AVPacket;
    PacketBuffer m_packetBuffer;  // the bytes of m_AVPacket; decode thread only
    std::atomic<bool> m_opened{false};
    int64_t m_lastPts = 0;  // of the last packet sent, for the pictures a flush delivers
    uint64_t m_lastSeq = 0;
    int m_codecFmt = 0;
    const int m_frameThreads;     // what a switch would use; 1 never switches
    bool m_threadsTried = false;  // decode thread only, like the fields below
    bool m_fallingBehind = false;
    // Share of the decode thread's time spent in libavcodec (moving average
    // over the last few dozen packets), and when the last Decode began.
    double m_decodeShare = 0;
    std::chrono::steady_clock::time_point m_lastDecodeStart;
    bool m_keyFramesOnly = false;  // decode thread only; applied to every context opened
    bool m_deliveredSinceOpen = false;  // a picture has come out of the current context
    Yuv420Converter m_converter;        // decode thread only
    PictureSizeGuard m_sizeGuard;       // bounds every codec context opened
};
