#pragma once
// One file of a recording: created, given its header once the stream's
// codec, size and parameter sets are known, fed packets and finished (or
// abandoned after a failure, without a trailer, so what reached the disk
// stays playable). Fragmented MP4 cuts a fragment at every key frame and at
// least every second; Matroska closes a cluster at least every second; the
// output is flushed after each, so a completed fragment or cluster is on the
// disk at once. Results are enRecordError values (RecordErrorNone = 0).
//
// Made on the recorder owner's thread (the first file, so a path that cannot
// be written is refused at once) and used afterwards on the writer thread
// only.
#include <cstdint>
#include <string>
#include <vector>

#include "FfmpegHandles.h"

class FfmpegRecordFile {
public:
    FfmpegRecordFile() = default;
    ~FfmpegRecordFile();
    FfmpegRecordFile(const FfmpegRecordFile&) = delete;
    FfmpegRecordFile& operator=(const FfmpegRecordFile&) = delete;

    // "mp4" or "matroska" for a path ending in .mp4 or .mkv (any case), null
    // for any other.
    static const char* FormatOfPath(const std::string& path);

    int Open(const std::string& path);
    // codecId: an AVCodecID; parameterSets in Annex-B form.
    int WriteHeader(int codecId, int width, int height, const std::vector<uint8_t>& parameterSets);
    // time and duration on the file's 90 kHz line, which only moves forward.
    int WritePacket(const uint8_t* data, int size, int64_t time, int64_t duration, bool key);
    int Finish();
    // Closes the file as it is.
    void Abandon();

    bool HeaderWritten() const { return m_headerWritten; }
    int CodecId() const { return m_codecId; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& Path() const { return m_path; }
    // From the first packet's start to the last packet's end.
    int64_t DurationMs() const { return m_written ? (m_endTime - m_firstTime) / 90 : 0; }

private:
    // The enRecordError of a failed FFmpeg call, logged with its cause.
    int ErrorOf(const char* step, int averror) const;
    // A call's result or the output's own write error (the muxer writes
    // through its output without reporting every failure).
    int CheckOutput(const char* step, int result) const;

    std::string m_path;
    FfmpegOutputPtr m_output;  // the file, until the muxer takes it in WriteHeader
    FfmpegMuxerPtr m_muxer;    // owns the file once it took it
    bool m_headerWritten = false;
    int m_codecId = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_written = false;
    int64_t m_firstTime = 0;
    int64_t m_endTime = 0;
    int64_t m_lastDts = INT64_MIN;  // in the stream's time base, strictly rising
};
