#pragma once
// The recorder behind IStreamRecord (see its header for the behaviour).
//
// Threads: the owner's thread calls Start, Stop and GetError and destroys it;
// producers (a stream client's read thread, a device SDK's thread) call
// WritePacket; the writer thread (m_writer) does all muxing and writing and
// calls the callback. m_lock guards the queue, its byte count, m_stopping and
// m_resync; the writer thread alone owns the files, the timeline and the
// packet held back for its duration.
//
// Ownership: the recorder owns its current file (m_file) and the queued
// copies of the packets; the callback belongs to the caller.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FfmpegRecordFile.h"
#include "RecordTimeline.h"
#include "durnel/IStreamRecord.h"

class StreamRecordImpl : public IStreamRecord {
public:
    StreamRecordImpl() = default;
    ~StreamRecordImpl() override;

    int Start(const char* path, StreamRecordCallback* callback) override;
    void WritePacket(const unsigned char* data, int size, int64_t timestamp, int codecFmt) override;
    int Stop() override;
    int GetError() override { return m_startError; }

    // More than this queued (a disk far slower than the stream) drops packets
    // until the next key frame.
    static constexpr size_t kMaxQueuedBytes = 64u << 20;

private:
    struct Packet {
        std::vector<uint8_t> data;
        int64_t timestamp = 0;
        int codecId = 0;
        int64_t arrivalMs = 0;
        bool key = false;
        std::vector<uint8_t> parameterSets;
    };

    void WriterLoop();
    // Writer thread: one packet of the stream, in arrival order.
    void Record(Packet& packet);
    // Writer thread: a key frame whose size or codec differs from the file's
    // ends it and opens the next file.
    bool NeedsNextFile(const Packet& packet, int& width, int& height);
    int OpenNextFile();
    // Writer thread: writes the packet held back, now that the next one
    // tells its duration (or with the last step's at the end).
    int FlushHeld(int64_t nextTime);
    void Fail(int error);
    void Report(int event, int value, const std::string& path);
    std::string NumberedPath(int number) const;

    std::string m_path;  // the first file's
    StreamRecordCallback* m_callback = nullptr;
    int m_startError = RecordErrorNone;
    std::unique_ptr<FfmpegRecordFile> m_file;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Packet> m_queue;
    size_t m_queuedBytes = 0;
    bool m_resync = false;  // dropping until the next key frame
    bool m_stopping = false;

    // Writer thread only.
    RecordTimeline m_timeline;
    bool m_failed = false;
    int m_fileNumber = 1;
    std::vector<uint8_t> m_parameterSets;  // the current file's latest
    Packet m_held;
    bool m_holding = false;
    int64_t m_heldTime = 0;
    int64_t m_lastStep = 3600;

    std::thread m_writer;  // last: joined before the members it uses go
};
