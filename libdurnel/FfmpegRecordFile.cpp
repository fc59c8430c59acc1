#include "FfmpegRecordFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "Diagnostics.h"
#include "FfmpegErrorText.h"
#include "durnel/IStreamRecord.h"

namespace {
const AVRational kStreamTime = {1, 90000};
}  // namespace

FfmpegRecordFile::~FfmpegRecordFile() { Abandon(); }

const char* FfmpegRecordFile::FormatOfPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (ext == "mp4") return "mp4";
    if (ext == "mkv") return "matroska";
    return nullptr;
}

int FfmpegRecordFile::ErrorOf(const char* step, int averror) const {
    LogError("FfmpegRecordFile::", step, "(), writing ", m_path, " failed");
    LogError("FfmpegRecordFile::", step, "(), cause: ", FfmpegErrorText(averror));
    if (averror == AVERROR(ENOSPC) || averror == AVERROR(EFBIG) || averror == AVERROR(EDQUOT))
        return RecordErrorDiskFull;
    return RecordErrorWrite;
}

int FfmpegRecordFile::CheckOutput(const char* step, int result) const {
    if (result < 0) return ErrorOf(step, result);
    const AVIOContext* output = m_muxer && m_muxer->pb ? m_muxer->pb : m_output.get();
    return output && output->error < 0 ? ErrorOf(step, output->error) : RecordErrorNone;
}

int FfmpegRecordFile::Open(const std::string& path) {
    m_path = path;
    if (!FormatOfPath(path)) return RecordErrorUnknownExtension;
    // "file:" keeps a name with a colon from being read as a protocol.
    AVIOContext* output = nullptr;
    const int result = avio_open(&output, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
    m_output.reset(output);
    if (result >= 0) return RecordErrorNone;
    LogError("FfmpegRecordFile::Open(), cannot create ", path);
    LogError("FfmpegRecordFile::Open(), cause: ", FfmpegErrorText(result));
    return result == AVERROR(ENOSPC) || result == AVERROR(EDQUOT) ? RecordErrorDiskFull : RecordErrorNotWritable;
}

int FfmpegRecordFile::WriteHeader(int codecId, int width, int height, const std::vector<uint8_t>& parameterSets) {
    const char* format = FormatOfPath(m_path);
    AVFormatContext* muxer = nullptr;
    if (!m_output || !format || avformat_alloc_output_context2(&muxer, nullptr, format, nullptr) < 0)
        return RecordErrorWrite;
    m_muxer.reset(muxer);
    if (avformat_query_codec(m_muxer->oformat, static_cast<AVCodecID>(codecId), FF_COMPLIANCE_NORMAL) != 1)
        return RecordErrorCodec;
    AVStream* stream = avformat_new_stream(m_muxer.get(), nullptr);
    if (!stream) return RecordErrorWrite;
    stream->time_base = kStreamTime;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = static_cast<AVCodecID>(codecId);
    parameters->width = width;
    parameters->height = height;
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata) return RecordErrorWrite;
    std::memcpy(parameters->extradata, parameterSets.data(), parameterSets.size());
    parameters->extradata_size = static_cast<int>(parameterSets.size());
    m_muxer->pb = m_output.release();
    // Each completed fragment or cluster goes to the disk at once.
    m_muxer->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    AVDictionary* options = nullptr;
    if (std::strcmp(format, "mp4") == 0) {
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
    } else {
        av_dict_set(&options, "cluster_time_limit", "1000", 0);
    }
    const int result = avformat_write_header(m_muxer.get(), &options);
    av_dict_free(&options);
    const int error = CheckOutput("WriteHeader", result);
    if (error != RecordErrorNone) return error;
    m_headerWritten = true;
    m_codecId = codecId;
    m_width = width;
    m_height = height;
    return RecordErrorNone;
}

int FfmpegRecordFile::WritePacket(const uint8_t* data, int size, int64_t time, int64_t duration, bool key) {
    if (!m_headerWritten) return RecordErrorWrite;
    AVStream* stream = m_muxer->streams[0];
    FfmpegPacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), size) < 0) return RecordErrorWrite;
    std::memcpy(packet->data, data, static_cast<size_t>(size));
    int64_t dts = av_rescale_q(time, kStreamTime, stream->time_base);
    if (dts <= m_lastDts) dts = m_lastDts + 1;
    m_lastDts = dts;
    packet->pts = packet->dts = dts;
    packet->duration = std::max<int64_t>(1, av_rescale_q(duration, kStreamTime, stream->time_base));
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    packet->stream_index = 0;
    const int error = CheckOutput("WritePacket", av_write_frame(m_muxer.get(), packet.get()));
    if (error != RecordErrorNone) return error;
    if (!m_written) m_firstTime = time;
    m_written = true;
    m_endTime = time + duration;
    return RecordErrorNone;
}

int FfmpegRecordFile::Finish() {
    int error = RecordErrorNone;
    if (m_headerWritten) {
        error = CheckOutput("Finish", av_write_trailer(m_muxer.get()));
        m_headerWritten = false;
    }
    Abandon();
    return error;
}

void FfmpegRecordFile::Abandon() {
    m_headerWritten = false;
    m_muxer.reset();
    m_output.reset();
}
