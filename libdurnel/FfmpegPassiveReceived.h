#pragma once
// The source for bytes the caller pushes (any container the demuxer can
// recognise). PushData copies them into a 1 MiB buffer on the pushing
// thread; on the read-loop thread FFmpeg reads them back through a custom I/O
// context, probes the format, opens the demuxer and then reads packets like
// the pull source, without a bitstream filter, paced at the stream's frame
// rate unless FrameRateCtrlOff. A transport stream's packets go on as its
// PES packets end, without a parser holding each one back for the next.
//
// Threads: PushData on the pusher's thread, everything else on the read-loop
// thread (after Start). m_bufferLock guards m_buffer and changes of
// m_buffered; the waits read m_buffered without it. A wait for room, for
// bytes or for an empty buffer (WaitUntilConsumed, on a waiter's thread)
// sleeps until the other side has acted or the client stops (both wake the
// source's condition).
#include <atomic>
#include <chrono>
#include <memory>

#include "CritSec.h"
#include "DataParser.h"
#include "TsFrameEndMarker.h"

struct AVIOContext;

class FfmpegPassiveReceived : public DataParser {
public:
    static constexpr int kBufferSize = 1048576;

    explicit FfmpegPassiveReceived(int frameRateCtrl);
    ~FfmpegPassiveReceived() override;

    int Start(const char* url, bool useTcp, StreamClientCallback* callback, const std::atomic<bool>* stopFlag) override;
    void Stop() override;
    int ReadPacket() override;
    int PushData(const unsigned char* data, int size) override;
    int GetBufferedSize() override;
    int WaitUntilConsumed() override;

    // The custom I/O context's read function (read-loop thread): takes up to
    // destinationSize pushed bytes, waiting while there are none; AVERROR_EOF
    // once a stop is requested.
    static int ReadCallback(void* opaque, unsigned char* destination, int destinationSize);

protected:
    // A transport stream's packets are whole access units (no parser): their
    // key pictures are told from their NAL units.
    void DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) override;

private:
    // The pushing thread: copies bytes into the buffer as room allows; 0, or
    // -1 when the client stops while the buffer is full.
    int CopyIn(const unsigned char* data, int size);
    int TakeBytes(unsigned char* destination, int destinationSize);
    int Open();
    // Waits until the buffered count differs from `seen` or a stop.
    void WaitForChange(int seen);

    FfmpegIoContextPtr m_ioContext;
    CritSec m_bufferLock;
    const std::unique_ptr<unsigned char[]> m_buffer;
    std::atomic<int> m_buffered{0};
    // Under m_bufferLock: when the oldest buffered byte arrived, and when the
    // first byte an opening read had (taken by its first read).
    std::chrono::steady_clock::time_point m_oldestArrival;
    std::chrono::steady_clock::time_point m_openArrival;
    bool m_openArrivalPending = false;
    bool m_wholeAccessUnits = false;  // read-loop thread: set by each Open
    TsFrameEndMarker m_frameEnds;     // pushing thread only
};
