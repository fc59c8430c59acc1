#include "VideoDecodeImpl.h"
#include "MediaFormat.h"

#include "DecodeThreading.h"
#include "Diagnostics.h"
#include "FfmpegDecoder.h"

namespace {
const char kUndefined[] = "Undefine";
}  // namespace

VideoDecodeImpl::VideoDecodeImpl(enDecodeUseType useType) : m_useType(useType), m_framePool(kPoolCapacity) {
    LogInfo("LIBVORAM VERSION:", kUndefined, " BUILDTIME:", kUndefined);
}

VideoDecodeImpl::~VideoDecodeImpl() { StopDecode(); }

int VideoDecodeImpl::StartDecode(bool disableRendering, int outPixfmt, VideoDecodeCallback* callback) {
    // A second start returns 0 and keeps the first call's callback and format.
    if (m_started.exchange(1) > 0) return 0;
    LogInfo("disableRendering(", disableRendering ? "true" : "false", ") outPixfmt(", outPixfmt, ")");
    m_outPixfmt = outPixfmt;
    m_callback = callback;
    if (m_useType != DECODE_USE_NONE) m_videoDecoder = std::make_shared<FfmpegDecoder>(this, m_useType);
    m_stop.store(false);
    m_decodeThread = std::make_shared<std::thread>(&VideoDecodeImpl::DecodeThreadProc, this, &m_stop);
    LogInfo("VideoDecodeImpl::StartDecode() success");
    return 0;
}

int VideoDecodeImpl::StopDecode() {
    m_started.store(0);
    m_stop.store(true);
    m_framePool.Wake();
    WakeDrain();
    if (m_decodeThread && m_decodeThread->joinable()) m_decodeThread->join();
    m_decodeThread.reset();
    m_videoDecoder.reset();
    m_decoderOpened = false;
    m_dropping = false;
    return 0;
}

int VideoDecodeImpl::IncomingFrame(const unsigned char* data, uint32_t size, int64_t pts, int frameType, int codecFmt) {
    if (m_started.load() <= 0) {
        LogInfo("not start decode");
        return -1;
    }
    if (data == nullptr || size == 0) return -1;
    if (codecFmt != CODEC_FMT_H264 && codecFmt != CODEC_FMT_H265) {
        LogError("not support format, codecFmt(", codecFmt, ")");
        return -1;
    }
    if (!m_decoderOpened && m_videoDecoder && m_videoDecoder->Open(codecFmt, m_outPixfmt) == 0) m_decoderOpened = true;

    const size_t queued = m_framePool.Size();
    if (queued + 1 > kPoolCapacity) {
        LogError("VideoDecodeImpl::IncomingFrame() 1 poolSize(", queued, ") drop a frame");
        ++m_frameSeq;
        m_dropping = true;
        return -1;
    }
    // Key frames only: what is known not to be one is never queued (it keeps
    // its number); the codec discards any other non-key frame itself. Back
    // to every frame, the frames skipped are missing as references: decoding
    // goes on from the next key frame.
    const bool keyFramesOnly = m_keyFramesOnly.load(std::memory_order_relaxed);
    if (m_producerKeyFramesOnly && !keyFramesOnly) m_dropping = true;
    m_producerKeyFramesOnly = keyFramesOnly;
    if (keyFramesOnly && frameType != FRAME_TYPE_KEY) {
        ++m_frameSeq;
        return 0;
    }
    const uint64_t bytes = m_poolBytes.load();
    if (bytes + size > m_poolByteLimit.load()) {
        LogError("VideoDecodeImpl::IncomingFrame() 3 poolBytes(", bytes, ") frameBytes(", size, ") drop a frame");
        ++m_frameSeq;
        m_dropping = true;
        return -1;
    }
    if (m_dropping) {
        if (frameType != FRAME_TYPE_KEY) {
            LogError("VideoDecodeImpl::IncomingFrame() 2 poolSize(", queued, ") drop a frame");
            ++m_frameSeq;
            return -1;
        }
        m_dropping = false;
    }

    FrameEx* frame = new (std::nothrow) FrameEx(data, size, pts, m_frameSeq);
    ++m_frameSeq;
    if (frame == nullptr || frame->Data() == nullptr) {
        LogError("VideoDecodeImpl::IncomingFrame() out of memory, size(", size, ") drop a frame");
        delete frame;
        return -1;
    }
    m_poolBytes.fetch_add(size);
    m_framePool.Push(frame);
    return 0;
}

const char* VideoDecodeImpl::GetLibVersion() { return kUndefined; }

const char* VideoDecodeImpl::GetBuildTime() { return kUndefined; }

int VideoDecodeImpl::SetPoolByteLimit(uint64_t bytes) {
    if (bytes == 0) return -1;
    m_poolByteLimit.store(bytes);
    return 0;
}

int VideoDecodeImpl::DrainFrames(int timeoutMs) {
    if (m_started.load() <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The decode thread wakes this wait after every frame it takes and every
    // drain it carries out.
    auto waitUntil = [&](auto done) {
        std::unique_lock<std::mutex> lock(m_drainLock);
        return m_drainWake.wait_until(lock, deadline, [&] { return done() || m_stop.load(); }) && done();
    };
    // The drain marker must not push out a frame of a full pool.
    if (!waitUntil([&] { return m_framePool.Size() < kPoolCapacity; })) return -1;
    m_framePool.Push(new FrameEx(FrameEx::MARKER_DRAIN));
    const uint64_t ticket = ++m_drainsQueued;
    return waitUntil([&] { return m_drainsDone.load() >= ticket; }) ? 0 : -1;
}

int VideoDecodeImpl::FlushFrames() {
    if (m_started.load() <= 0) return -1;
    // What is queued is dropped here (the decode thread may take one more
    // meanwhile); the marker then has room and reaches the decode thread
    // ahead of every later frame.
    for (FramePool::Holder dropped; m_framePool.Size() > 0; dropped.reset()) {
        m_framePool.Pop(dropped);
        if (dropped) m_poolBytes.fetch_sub(dropped->Size());
        // The marker of a drain that gave up waiting counts as carried out.
        if (dropped && dropped->Marker() == FrameEx::MARKER_DRAIN) m_drainsDone.fetch_add(1);
    }
    m_framePool.Push(new FrameEx(FrameEx::MARKER_FLUSH));
    return 0;
}

int VideoDecodeImpl::SetKeyFramesOnly(bool on) {
    if (m_started.load() <= 0) return -1;
    m_keyFramesOnly = on;
    return 0;
}

IKeptPicture* VideoDecodeImpl::KeepPicture(const unsigned char* picture) {
    // Inside the callback, on the decode thread: the decoder is there.
    return m_videoDecoder ? m_videoDecoder->KeepPicture(picture) : nullptr;
}

void VideoDecodeImpl::WakeDrain() {
    { std::lock_guard<std::mutex> lock(m_drainLock); }
    m_drainWake.notify_all();
}

void VideoDecodeImpl::OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts,
                                     uint64_t frameSeq, int isSoftDecode) {
    if (m_callback != nullptr) m_callback->OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);
}

void VideoDecodeImpl::OnPictureRefused(int width, int height, uint64_t frameSeq) {
    const int isSoftDecode = m_videoDecoder ? m_videoDecoder->IsSoftDecode() : 1;
    if (m_callback != nullptr) m_callback->OnDecodeEvent(nullptr, width, height, 0, frameSeq, isSoftDecode);
}

void VideoDecodeImpl::DecodeThreadProc(const std::atomic<bool>* stop) {
    while (stop == nullptr || !stop->load())
        DecodeOneFrame();
}

void VideoDecodeImpl::DecodeOneFrame() {
    FramePool::Holder frame;
    m_framePool.WaitPop(frame, m_stop);
    if (frame == nullptr) return;  // woken by a stop
    m_poolBytes.fetch_sub(frame->Size());
    WakeDrain();  // the pool has room
    // A backlog that is large and still growing: the frames arrive faster
    // than this thread takes them (a backlog being worked off is not).
    const size_t backlog = m_framePool.Size();
    if (m_videoDecoder && backlog >= DecodeThreading::kBehindBacklog && backlog > m_lastBacklog)
        m_videoDecoder->FramesPilingUp();
    m_lastBacklog = backlog;
    if (frame->Marker() == FrameEx::MARKER_FLUSH) {
        // Every frame before it was dropped or decoded: what the codec holds
        // back is from before the seek.
        if (m_videoDecoder) m_videoDecoder->Discard();
        return;
    }
    if (frame->Marker() == FrameEx::MARKER_DRAIN) {
        // Every frame before it has been decoded.
        if (m_videoDecoder) m_videoDecoder->Flush();
        m_drainsDone.fetch_add(1);
        WakeDrain();
        return;
    }
    if (!m_videoDecoder) return;
    const bool keyFramesOnly = m_keyFramesOnly.load();
    m_videoDecoder->SetKeyFramesOnly(keyFramesOnly);
    // A discarded frame gives no picture, as it should.
    if (m_videoDecoder->Decode(frame->Data(), frame->Size(), frame->Pts(), frame->Seq()) != 0 && !keyFramesOnly)
        LogError("m_videoDecoder->Decode() error. retVal != 0");
}
