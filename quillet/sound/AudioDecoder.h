#pragma once
// Turns a stream's compressed audio packets into the output's PCM: decodes
// with libavcodec and converts with libswresample to interleaved signed
// 16-bit samples at the output's rate and channel count. A change of codec,
// rate or channel count opens the codec again.
//
// Used by one thread at a time (the stream client's read loop); no lock.
#include <cstdint>
#include <vector>

#include "durnel/IStreamClient.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class AudioDecoder {
public:
    AudioDecoder(int outRate, int outChannels);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Appends the samples packet decodes to (outChannels interleaved per
    // frame); false when the codec cannot be opened or the packet does not
    // decode (logged once per codec set-up).
    bool Decode(const StreamAudioPacket& packet, std::vector<int16_t>& out);

private:
    bool Open(const StreamAudioPacket& packet);
    void Close();
    bool Convert(AVFrame& frame, std::vector<int16_t>& out);

    const int m_outRate;
    const int m_outChannels;
    AVCodecContext* m_codec = nullptr;  // owned
    SwrContext* m_resampler = nullptr;  // owned; made for the first frame's format
    AVFrame* m_frame = nullptr;         // owned
    AVPacket* m_packet = nullptr;       // owned; refers to the caller's bytes during Decode
    int m_codecId = 0;                  // enAudioCodec the codec was opened for
    int m_sampleRate = 0;
    int m_channels = 0;
    bool m_failed = false;  // the set-up failed: packets are refused until it changes
    bool m_decodeErrorLogged = false;
};
