#include "StreamClientImpl.h"

#include "DataParser.h"
#include "Diagnostics.h"
#include "FfmpegActivePull.h"
#include "FfmpegPassiveReceived.h"
#include "TlsTrust.h"

namespace {
const char kUndefined[] = "Undefine";
}  // namespace

IStreamClient* IStreamClient::Create(enDataModule module, enFrameRateCtrl frameRateCtrl) {
    if (module != ActivePull && module != PassiveReceived) {
        LogError("IStreamClient::Create(), unknown data module: ", static_cast<int>(module));
        return nullptr;
    }
    return new StreamClientImpl(module, frameRateCtrl);
}

void IStreamClient::Destroy(IStreamClient** client) {
    if (client == nullptr || *client == nullptr) return;
    delete *client;
    *client = nullptr;
}

StreamClientImpl::StreamClientImpl(enDataModule module, enFrameRateCtrl frameRateCtrl) {
    LogInfo("LIBDURNEL VERSION:", kUndefined, " BUILDTIME:", kUndefined);
    if (module == ActivePull) {
        auto pull = std::make_unique<FfmpegActivePull>(frameRateCtrl);
        m_pull = pull.get();
        m_source = std::move(pull);
    } else {
        m_source = std::make_unique<FfmpegPassiveReceived>(frameRateCtrl);
    }
}

StreamClientImpl::~StreamClientImpl() { Stop(); }

int StreamClientImpl::Start(const char* url, bool useTcp, StreamClientCallback* callback) {
    if (m_started || m_source == nullptr) return m_started ? 0 : -1;
    // Cleared before the source opens, so a Stop from another thread during
    // the opening interrupts it.
    m_stopFlag = false;
    m_openError.clear();
    if (m_source->Start(url, useTcp, callback, &m_stopFlag) != 0) {
        if (m_pull != nullptr) m_openError = m_pull->OpenError();
        return -1;
    }
    if (m_stopFlag) return -1;
    m_readThread = std::thread(&StreamClientImpl::ReadLoopThreadProcess, this, &m_stopFlag);
    m_started = true;
    LogInfo("StreamClientImpl::Start(), end");
    return 0;
}

void StreamClientImpl::ReadLoopThreadProcess(const std::atomic<bool>* stopFlag) {
    while (stopFlag == nullptr || !stopFlag->load()) {
        if (m_source->CheckPaused() != 0 || m_source->Stepping()) {
            if (m_source->ReadPacket() != 0) break;
        } else {
            m_source->WaitWhilePaused();
        }
    }
    LogInfo("StreamClientImpl::ReadLoopThreadProcess() END");
}

int StreamClientImpl::Stop() {
    if (!m_started) {
        // Not started yet: only an opening in progress can be listening.
        m_stopFlag = true;
        if (m_source != nullptr) m_source->WakeWaiters();
        return 0;
    }
    m_started = false;
    m_stopFlag = true;
    m_source->WakeWaiters();  // a pause, a pacing or retry sleep, a wait for bytes, room or consumption
    { AutoLock waitForCallers(m_pushLock); }
    if (m_readThread.joinable()) m_readThread.join();
    m_pull = nullptr;
    m_source.reset();
    return 0;
}

int StreamClientImpl::SetTlsTrust(const char* caFile, int verify) {
    if (m_pull == nullptr || m_started) return -1;
    TlsTrust trust;
    trust.verify = verify != 0;
    trust.caFile = caFile != nullptr ? caFile : "";
    m_pull->SetTlsTrust(trust);
    return 0;
}

const char* StreamClientImpl::GetOpenError() { return m_openError.c_str(); }

int StreamClientImpl::SetAudioCallback(StreamAudioCallback* callback) {
    // The source lives from construction to Stop; a stopped client has none.
    if (m_source != nullptr) m_source->SetAudioCallback(callback);
    return 0;
}

int StreamClientImpl::SetPushedPlayback(bool playback) {
    if (m_source == nullptr || m_pull != nullptr) return -1;
    m_source->SetPushedPlayback(playback);
    return 0;
}

int StreamClientImpl::Pause() { return m_started ? m_source->Pause() : 0; }

int StreamClientImpl::CheckPaused() { return m_started ? m_source->CheckPaused() : -1; }

int StreamClientImpl::GetFrameRate() { return m_started ? m_source->GetFrameRate() : 0; }

int64_t StreamClientImpl::GetDuration() { return m_started ? m_source->GetDuration() : 0; }

int StreamClientImpl::Seek(int positionMs) { return m_started ? m_source->Seek(positionMs) : 0; }

int StreamClientImpl::PushData(const unsigned char* data, int size) {
    AutoLock lock(m_pushLock);
    if (!m_started || data == nullptr || size <= 0) return 0;
    return m_source->PushData(data, size);
}

int StreamClientImpl::GetBufferedSize() { return m_started ? m_source->GetBufferedSize() : 0; }

int StreamClientImpl::WaitUntilConsumed() {
    AutoLock lock(m_pushLock);
    return m_started ? m_source->WaitUntilConsumed() : -1;
}

int StreamClientImpl::SetPlaySpeed(int step) { return m_started ? m_source->SetPlaySpeed(step) : -1; }

int StreamClientImpl::SeekToTimestamp(int64_t timestamp90k) {
    return m_started ? m_source->SeekToTimestamp(timestamp90k) : -1;
}

int StreamClientImpl::SetStepping(bool on) {
    if (!m_started) return -1;
    m_source->SetStepping(on);
    return 0;
}

const char* StreamClientImpl::GetLibVersion() { return kUndefined; }

const char* StreamClientImpl::GetBuildTime() { return kUndefined; }
