#pragma once
// The stream client behind IStreamClient: owns one source (pull or passive),
// runs its read loop on a thread of its own and serialises Stop with pushes.
//
// Ownership: m_source is made by the constructor and released by Stop (or
// with the client); m_readThread runs ReadLoopThreadProcess from a successful
// Start until the source ends the run or Stop joins it.
// Threads: every function but PushData comes from the owner's thread; Stop
// may also come from another thread while Start is still opening, which
// cuts the opening short. PushData comes from the pusher's thread and
// WaitUntilConsumed from a waiter's; each holds m_pushLock while it is inside
// the source, so Stop (which wakes them first) never deletes the source under
// them.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "CritSec.h"
#include "durnel/IStreamClient.h"

class DataParser;
class FfmpegActivePull;

class StreamClientImpl : public IStreamClient {
public:
    StreamClientImpl(enDataModule module, enFrameRateCtrl frameRateCtrl);
    ~StreamClientImpl() override;

    int Start(const char* url, bool useTcp, StreamClientCallback* callback) override;
    int Stop() override;
    int Pause() override;
    int CheckPaused() override;
    int GetFrameRate() override;
    int64_t GetDuration() override;
    int Seek(int positionMs) override;
    int PushData(const unsigned char* data, int size) override;
    int GetBufferedSize() override;
    const char* GetLibVersion() override;
    const char* GetBuildTime() override;
    int WaitUntilConsumed() override;
    int SetTlsTrust(const char* caFile, int verify) override;
    const char* GetOpenError() override;
    int SetPlaySpeed(int step) override;
    int SeekToTimestamp(int64_t timestamp90k) override;
    int SetStepping(bool on) override;
    int SetAudioCallback(StreamAudioCallback* callback) override;
    int SetPushedPlayback(bool playback) override;

    bool HasSource() const { return m_source != nullptr; }

private:
    void ReadLoopThreadProcess(const std::atomic<bool>* stopFlag);

    std::unique_ptr<DataParser> m_source;
    FfmpegActivePull* m_pull = nullptr;  // m_source when it is a pull source; owned there
    std::string m_openError;             // of the last failed Start
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopFlag{false};
    std::thread m_readThread;
    CritSec m_pushLock;
};
