#pragma once
// The public surface of libvoram: a decoder that queues compressed H.264/H.265
// frames in a bounded pool and decodes them on its own thread, handing every
// picture to a VideoDecodeCallback as one packed I420 buffer. The slot order
// of every virtual function below is part of the contract with the control.
#include <cstdint>

// The library is built with hidden visibility; this mark is its whole
// surface.
#ifndef VORAM_EXPORT
#define VORAM_EXPORT __attribute__((visibility("default")))
#endif

enum enDecodeUseType { DECODE_USE_SOFTWARE = 0, DECODE_USE_NONE = 1, DECODE_USE_QSV = 2 };


// Implemented by the caller; called on the decode thread. The library never
// deletes it. The picture is valid only during the call, unless the callback
// keeps it (IVideoDecode::KeepPicture).
class VideoDecodeCallback {
public:
    virtual void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                                int isSoftDecode) = 0;
    // Called with a null picture when a picture of width x height was
    // refused for its size (wider or taller than 8192), once per such size;
    // pts is 0, frameSeq the frame's number.
    virtual void OnDecodeEvent(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                               int isSoftDecode) = 0;
};

// A decoded picture kept past its callback (IVideoDecode::KeepPicture): the
// packed I420 picture of Width() x Height() at Picture() stays valid and
// unchanged until Release. The holder owns it and calls Release exactly once,
// on any thread, also after the decoder that made it was stopped or
// destroyed; the picture's buffer then goes back to the decoder's pool (or is
// freed with it).
class IKeptPicture {
public:
    virtual const unsigned char* Picture() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~IKeptPicture() {}
};

class VORAM_EXPORT IVideoDecode {
public:
    static IVideoDecode* Create(enDecodeUseType useType);
    static void Destroy(IVideoDecode** decoder);

    IVideoDecode(const IVideoDecode&) {}
    IVideoDecode& operator=(const IVideoDecode&) { return *this; }

protected:
    IVideoDecode() {}
    virtual ~IVideoDecode() {}

public:
    virtual int StartDecode(bool disableRendering, int outPixfmt, VideoDecodeCallback* callback) = 0;
    virtual int StopDecode() = 0;
    // Copies one compressed frame into the pool. frameType: 1 key frame, 2
    // other; codecFmt: 1 H.264, 2 H.265; pts in 90 kHz units.
    virtual int IncomingFrame(const unsigned char* data, uint32_t size, int64_t pts, int frameType, int codecFmt) = 0;
    virtual const char* GetLibVersion() = 0;
    virtual const char* GetBuildTime() = 0;
    // Added after the original slots, which keep their places. Called by the
    // producer after its last frame: decodes every frame queued so far, then
    // flushes the codec and delivers the pictures it still held back, all
    // through the callback on the decode thread, and returns once that is
    // done. Frames given afterwards decode as a new stream. 0 when drained; -1
    // when not started, stopped meanwhile, or timeoutMs passed first.
    virtual int DrainFrames(int timeoutMs) = 0;
    // Added after DrainFrames. Called by the producer when the frames given
    // so far are no longer wanted (a seek): the frames still queued are
    // dropped, and before it decodes any frame given afterwards the decode
    // thread makes the codec drop the pictures it holds back, so none of
    // them is delivered. Returns at once; frames given afterwards decode as
    // a new stream from a key frame. 0, or -1 when not started.
    virtual int FlushFrames() = 0;
    // Added after FlushFrames. Bounds the bytes of the compressed frames
    // queued in the pool (the bound of 100 frames stays): a frame that would
    // pass it is dropped, and later ones up to the next key frame, as when
    // the pool is full. 256 MiB until set; takes effect with the next frame.
    // 0, or -1 for a bound of 0.
    virtual int SetPoolByteLimit(uint64_t bytes) = 0;
    // Added after SetPoolByteLimit. While on, only key frames are decoded: frames
    // given as other (frameType 2) are not queued (they keep their numbers)
    // and the codec discards any other non-key frame (libavcodec's
    // skip_frame), so fast playback costs about what 1x does. The decode
    // thread takes the change over before its next frame; back to every
    // frame, decoding goes on from the next key frame. 0, or -1 when not
    // started.
    virtual int SetKeyFramesOnly(bool on) = 0;
    // Added after SetKeyFramesOnly. Called by the callback inside
    // OnDecodedFrame, on the decode thread, with the picture it was handed:
    // keeps that picture past the call without copying it, so a renderer can
    // present from it and show it again later. Answers the kept picture,
    // which the caller then owns (see IKeptPicture), or null when picture is
    // not the one being handed over or it cannot be kept; the caller copies
    // it then. Every picture kept holds one buffer of the decoder's picture
    // pool until released: a holder keeps one, the last, and releases it
    // when it takes the next, so the pool grows by one buffer at most.
    virtual IKeptPicture* KeepPicture(const unsigned char* picture) = 0;
};
