#pragma once
// The public surface of libdurnel: a stream client that opens a URL (pull) or
// demuxes pushed bytes (passive), reads compressed video packets on its own
// thread and hands them to a StreamClientCallback. The slot order of every
// virtual function below is part of the contract with the control.
#include <cstdint>

// The library is built with hidden visibility; this mark is its whole
// surface.
#ifndef DURNEL_EXPORT
#define DURNEL_EXPORT __attribute__((visibility("default")))
#endif

enum enDataModule { ActivePull = 0, PassiveReceived = 1 };

enum enFrameRateCtrl { FrameRateCtrlOn = 0, FrameRateCtrlOff = 2 };

// StreamEventEnd and StreamEventAbort end a run and come at most once, as its
// last callback. StreamEventSeek: a seek was carried out on the read thread;
// every packet after this event comes from the new position. StreamEventLost
// is not final: a read of a live network stream failed (or the stream ended)
// and the client reconnects; packets that follow come from the new
// connection, and the run may still end in an abort.
enum enStreamEvent { StreamEventEnd = 0, StreamEventAbort = 1, StreamEventSeek = 2, StreamEventLost = 3 };

// Implemented by the caller; called on the client's read-loop thread. The
// library never deletes it. Packet bytes are valid only during the call.
class StreamClientCallback {
public:
    virtual void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) = 0;
    virtual int OnStreamEvent(int event, int reserved, const char* url) = 0;
};

// Audio codecs a stream client hands on; a stream of any other codec is not
// delivered (the client logs it once).
enum enAudioCodec { AudioCodecAac = 1, AudioCodecG711A = 2, AudioCodecG711U = 3, AudioCodecMp3 = 4, AudioCodecOpus = 5 };

// One compressed audio packet of a stream's first audio stream. Every
// pointer is valid only during the call.
struct StreamAudioPacket {
    int codec;                         // enAudioCodec
    int sampleRate;                    // Hz
    int channels;
    const unsigned char* extradata;    // the codec's set-up bytes (AAC's AudioSpecificConfig); may be null
    int extradataSize;
    const unsigned char* data;
    int size;
    int64_t timestamp;                 // presentation time, 90 kHz
    // When the packet's first sample is due on the picture's pacing clock
    // (std::chrono::steady_clock, microseconds since its epoch); 0 when the
    // stream is not paced (live) or the clock has no picture yet: play it as
    // it arrives.
    int64_t dueUs;
    // Frames (at sampleRate) at the start of this packet's decoded sound
    // that are not to be heard: the encoder's priming a file's first packet
    // announces; 0 for none.
    int skipFrames;
};

// Implemented by the caller; called on the client's read-loop thread, in
// stream order with the video packets. The library never deletes it.
class StreamAudioCallback {
public:
    // 0 when the packet's sound is played; -1 when the caller has no use for
    // audio now. While packets are played, a paced stream reads ahead of its
    // pictures so that the sound arrives before it is due; otherwise the
    // stream is read and paced as without audio.
    virtual int OnAudioPacket(const StreamAudioPacket& packet) = 0;
};

class DURNEL_EXPORT IStreamClient {
public:
    static IStreamClient* Create(enDataModule module, enFrameRateCtrl frameRateCtrl);
    static void Destroy(IStreamClient** client);

    IStreamClient(const IStreamClient&) {}
    IStreamClient& operator=(const IStreamClient&) { return *this; }

protected:
    IStreamClient() {}
    virtual ~IStreamClient() {}

public:
    virtual int Start(const char* url, bool useTcp, StreamClientCallback* callback) = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int CheckPaused() = 0;
    virtual int GetFrameRate() = 0;
    virtual int64_t GetDuration() = 0;
    virtual int Seek(int positionMs) = 0;
    virtual int PushData(const unsigned char* data, int size) = 0;
    virtual int GetBufferedSize() = 0;
    virtual const char* GetLibVersion() = 0;
    virtual const char* GetBuildTime() = 0;
    // Added after GetBuildTime. Waits until the reader has taken every pushed
    // byte (GetBufferedSize then answers 0) or the client is stopped; the
    // reader's own progress wakes it, it does not poll. 0 when nothing is
    // buffered (at once for the pull source); -1 when not started or stopped
    // meanwhile. A Stop from another thread ends the wait and then returns.
    virtual int WaitUntilConsumed() = 0;
    // Added after WaitUntilConsumed. How a pull client trusts TLS servers
    // (https, rtsps, rtmps, tls), set before Start: verify 1 checks the
    // certificate chain and host name
    // against caFile (a PEM file) or, for a null or empty caFile, the
    // system's CA store; verify 0 switches the checks off for this client.
    // Checking is on until this is called. 0, or -1 on a passive client.
    virtual int SetTlsTrust(const char* caFile, int verify) = 0;
    // After a failed Start: the reason a TLS server was refused (its
    // certificate is not trusted, or it names another host); "" otherwise.
    virtual const char* GetOpenError() = 0;
    // Added after GetOpenError. The play speed of a paced stream: step
    // -3 ... 4 for 1/8x ... 16x (2^step, 0 is 1x), from the packet read last
    // on. 0, or -1 for another step or a stream that is not paced (live).
    virtual int SetPlaySpeed(int step) = 0;
    // Added after SetPlaySpeed. A seek to the key frame at or before
    // timestamp (90 kHz, the time the packets carry), carried out by the read
    // loop and reported as StreamEventSeek like Seek. 0, or -1 when no
    // stream is open.
    virtual int SeekToTimestamp(int64_t timestamp90k) = 0;
    // Added after SeekToTimestamp. While on, a paused client reads on
    // unpaced (the frames a single-picture step needs); off, it waits again.
    // 0, or -1 when not started.
    virtual int SetStepping(bool on) = 0;
    // Added after SetStepping. The audio packets of the stream go to
    // callback from the next packet on (null: no longer); without a call
    // audio is read past as before. The owner's thread, before Start or
    // while the client runs; the callback must outlive the run. 0.
    virtual int SetAudioCallback(StreamAudioCallback* callback) = 0;
};
