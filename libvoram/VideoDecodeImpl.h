#pragma once
// One decoding instance: queues compressed frames in its pool and decodes
// them on its own thread, handing every picture to the caller's callback.
//
// Threads: the control thread calls StartDecode, StopDecode and the
// destructor; one producer thread calls IncomingFrame (which also opens the
// decoder); the decode thread pops, decodes and calls back, and waits in the
// pool while it is empty until a push or StopDecode wakes it; a producer's
// drain waits on m_drainWake, which the decode thread signals. m_decoderOpened, m_dropping, m_producerKeyFramesOnly and m_frameSeq belong to the
// producer; the decoder and the callback are set before the decode thread
// starts and released after it has been joined.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "FramePool.h"
#include "voram/IVideoDecode.h"
#include "VideoDecoder.h"
#include "VideoDecoderCallback.h"

class VideoDecodeImpl : public IVideoDecode, public VideoDecoderCallback {
public:
    static const size_t kPoolCapacity = 100;
    static const uint64_t kDefaultPoolBytes = 256ull << 20;

    explicit VideoDecodeImpl(enDecodeUseType useType);
    ~VideoDecodeImpl() override;

    int StartDecode(bool disableRendering, int outPixfmt, VideoDecodeCallback* callback) override;
    int StopDecode() override;
    int IncomingFrame(const unsigned char* data, uint32_t size, int64_t pts, int frameType, int codecFmt) override;
    const char* GetLibVersion() override;
    const char* GetBuildTime() override;
    int DrainFrames(int timeoutMs) override;
    int FlushFrames() override;
    int SetPoolByteLimit(uint64_t bytes) override;
    int SetKeyFramesOnly(bool on) override;
    IKeptPicture* KeepPicture(const unsigned char* picture) override;

    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override;
    void OnPictureRefused(int width, int height, uint64_t frameSeq) override;

private:
    void DecodeThreadProc(const std::atomic<bool>* stop);
    void DecodeOneFrame();
    // Lets a waiting DrainFrames look again.
    void WakeDrain();

    std::atomic<int> m_started{0};
    bool m_decoderOpened = false;
    bool m_dropping = false;
    bool m_producerKeyFramesOnly = false;  // the mode the producer saw last
    uint64_t m_frameSeq = 0;
    const enDecodeUseType m_useType;
    int m_outPixfmt = 0;
    std::shared_ptr<VideoDecoder> m_videoDecoder;
    FramePool m_framePool;
    VideoDecodeCallback* m_callback = nullptr;  // not owned
    std::atomic<bool> m_stop{true};
    std::shared_ptr<std::thread> m_decodeThread;
    // Drain requests: the producer counts the flush markers it queued, the
    // decode thread those it has carried out.
    uint64_t m_drainsQueued = 0;  // producer only
    std::atomic<uint64_t> m_drainsDone{0};
    // The producer's drain waits here; the decode thread and StopDecode
    // wake it. The lock guards nothing of its own: it orders a wake after
    // the waiter's look at the pool and the counters.
    std::mutex m_drainLock;
    std::condition_variable m_drainWake;
    std::atomic<bool> m_keyFramesOnly{false};  // set by any thread, applied by the decode thread
    size_t m_lastBacklog = 0;  // decode thread only: pool size after the last pop
    // Bytes of the frames in the pool: added by the producer as it pushes,
    // taken off by the decode thread as it pops.
    std::atomic<uint64_t> m_poolBytes{0};
    std::atomic<uint64_t> m_poolByteLimit{kDefaultPoolBytes};  // set by the control thread
};
