#include "StreamRecordImpl.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <chrono>
#include <cstdio>

#include "AccessUnitScan.h"
#include "Diagnostics.h"
#include "MediaFormat.h"

namespace {
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int CodecIdOf(int codecFmt) {
    return codecFmt == CODEC_FMT_H264 ? AV_CODEC_ID_H264 : codecFmt == CODEC_FMT_H265 ? AV_CODEC_ID_HEVC : 0;
}
}  // namespace

IStreamRecord* IStreamRecord::Create() { return new StreamRecordImpl(); }

void IStreamRecord::Destroy(IStreamRecord** record) {
    if (!record || !*record) return;
    delete *record;
    *record = nullptr;
}

StreamRecordImpl::~StreamRecordImpl() {
    Stop();
    if (m_writer.joinable()) m_writer.join();
}

int StreamRecordImpl::Start(const char* path, StreamRecordCallback* callback) {
    if (m_writer.joinable() || !path || !callback) {
        m_startError = RecordErrorNotWritable;
        return -1;
    }
    m_path = path;
    m_callback = callback;
    m_file = std::make_unique<FfmpegRecordFile>();
    m_startError = m_file->Open(m_path);
    if (m_startError != RecordErrorNone) {
        LogError("StreamRecordImpl::Start(), cannot record to ", m_path.c_str(), ", error ", m_startError);
        m_file.reset();
        return -1;
    }
    m_writer = std::thread([this] { WriterLoop(); });
    LogInfo("StreamRecordImpl::Start(), recording to ", m_path.c_str());
    return 0;
}

void StreamRecordImpl::WritePacket(const unsigned char* data, int size, int64_t timestamp, int codecFmt) {
    if (!data || size <= 0) return;
    Packet packet;
    packet.codecId = CodecIdOf(codecFmt);
    if (packet.codecId != 0) {
        AccessUnitInfo info = ScanAccessUnit(data, size, packet.codecId);
        // A unit without a picture (the delimiter a connection cut off
        // mid-unit leaves behind) would be a sample no decoder can decode.
        if (!info.picture) return;
        packet.key = info.key;
        packet.parameterSets = std::move(info.parameterSets);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopping || !m_writer.joinable()) return;
    if (m_queuedBytes + static_cast<size_t>(size) > kMaxQueuedBytes) m_resync = true;
    if (m_resync && !packet.key) return;
    m_resync = false;
    packet.data.assign(data, data + size);
    packet.timestamp = timestamp;
    packet.arrivalMs = NowMs();
    m_queuedBytes += packet.data.size();
    m_queue.push_back(std::move(packet));
    m_wake.notify_one();
}

int StreamRecordImpl::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
    m_wake.notify_one();
    return 0;
}

void StreamRecordImpl::WriterLoop() {
    for (;;) {
        Packet packet;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) break;  // stopping, and everything is written
            packet = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= packet.data.size();
        }
        if (!m_failed) Record(packet);
    }
    if (m_failed) return;
    int error = FlushHeld(m_heldTime + m_lastStep);
    const int64_t durationMs = m_file->DurationMs();
    const bool started = m_file->HeaderWritten();
    if (error == RecordErrorNone) error = m_file->Finish();
    if (error != RecordErrorNone) {
        Fail(error);
        return;
    }
    // A recording that never saw a key frame would leave an empty file that
    // no player opens.
    if (!started) std::remove(m_file->Path().c_str());
    LogInfo("StreamRecordImpl::WriterLoop(), stopped after ms ", static_cast<int>(durationMs));
    Report(RecordEventStopped, static_cast<int>(durationMs), m_file->Path());
}

void StreamRecordImpl::Record(Packet& packet) {
    if (packet.codecId == 0) {
        Fail(RecordErrorCodec);
        return;
    }
    int width = 0, height = 0;
    if (m_file->HeaderWritten() && NeedsNextFile(packet, width, height)) {
        int error = FlushHeld(m_heldTime + m_lastStep);
        if (error == RecordErrorNone) error = m_file->Finish();
        if (error == RecordErrorNone) error = OpenNextFile();
        if (error != RecordErrorNone) {
            Fail(error);
            return;
        }
    }
    if (!m_file->HeaderWritten()) {
        // A file begins with a key frame that carries its parameter sets.
        if (!packet.key || packet.parameterSets.empty() ||
            (width == 0 && !PictureSizeOf(packet.data, packet.codecId, width, height)))
            return;
        const int error = m_file->WriteHeader(packet.codecId, width, height, packet.parameterSets);
        if (error != RecordErrorNone) {
            Fail(error);
            return;
        }
        m_parameterSets = packet.parameterSets;
        m_timeline.Restart();
        if (m_fileNumber == 1)
            Report(RecordEventStarted, 0, m_file->Path());
        else
            Report(RecordEventNextFile, m_fileNumber, m_file->Path());
    } else if (packet.codecId != m_file->CodecId()) {
        return;  // a codec change waits for its first key frame
    }
    const int64_t time = m_timeline.Map(packet.timestamp, packet.arrivalMs);
    const int error = FlushHeld(time);
    if (error != RecordErrorNone) {
        Fail(error);
        return;
    }
    m_held = std::move(packet);
    m_heldTime = time;
    m_holding = true;
}

bool StreamRecordImpl::NeedsNextFile(const Packet& packet, int& width, int& height) {
    if (!packet.key || packet.parameterSets.empty() || packet.parameterSets == m_parameterSets) return false;
    if (!PictureSizeOf(packet.data, packet.codecId, width, height)) return false;
    m_parameterSets = packet.parameterSets;
    return packet.codecId != m_file->CodecId() || width != m_file->Width() || height != m_file->Height();
}

int StreamRecordImpl::OpenNextFile() {
    ++m_fileNumber;
    m_file = std::make_unique<FfmpegRecordFile>();
    return m_file->Open(NumberedPath(m_fileNumber));
}

int StreamRecordImpl::FlushHeld(int64_t nextTime) {
    if (!m_holding) return RecordErrorNone;
    m_holding = false;
    const int64_t step = nextTime - m_heldTime;
    if (step > 0) m_lastStep = step;
    return m_file->WritePacket(m_held.data.data(), static_cast<int>(m_held.data.size()), m_heldTime,
                               step > 0 ? step : m_lastStep, m_held.key);
}

void StreamRecordImpl::Fail(int error) {
    m_failed = true;
    m_holding = false;
    LogError("StreamRecordImpl::Record(), recording to ", m_file->Path().c_str(), " failed, error ", error);
    // What reached the disk stays as it is: fragments and clusters already
    // written play without a trailer.
    m_file->Abandon();
    Report(RecordEventFailed, error, m_file->Path());
}

void StreamRecordImpl::Report(int event, int value, const std::string& path) {
    m_callback->OnRecordEvent(event, value, path.c_str());
}

std::string StreamRecordImpl::NumberedPath(int number) const {
    const size_t dot = m_path.find_last_of('.');
    return m_path.substr(0, dot) + "-" + std::to_string(number) + m_path.substr(dot);
}
