#include "VodAdapter.h"

#include <cctype>
#include <string>

#include "Diagnostics.h"
#include "PlayNotify.h"

namespace {
// Anything with a scheme but a file.
bool IsNetworkUrl(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "file";
}
}  // namespace

VodAdapter::VodAdapter(Parameter* params, HWND notifyWnd) : AdapterBase(params, notifyWnd) {}

VodAdapter::~VodAdapter() { Stop(); }

int VodAdapter::StartRealPlay(HWND videoWnd) {
    if (!BeginRun()) return 0;  // one start per run

    std::string url;
    if (!m_params || m_params->Get(PARAM_URL, url) != 0) {
        LogError("get url parameter failed");
        return -1;
    }
    if (InitDecodeAndRender(videoWnd) != 0) {
        LogError("initialize failed");
        return -1;
    }
    // RTSP over TCP; files are paced at their frame rate, live streams are not.
    {
        std::lock_guard<std::mutex> lock(m_startLock);
        if (!m_interrupted) m_streamClient = IStreamClient::Create(ActivePull, FrameRateCtrlOn);
        m_opening = m_streamClient != nullptr;
    }
    if (m_streamClient) {
        ApplyTlsTrust();
        m_streamClient->SetAudioCallback(this);  // refused here while the sound is off
    }
    AwaitDuration();
    int result = m_streamClient ? m_streamClient->Start(url.c_str(), true, this) : -1;
    {
        std::lock_guard<std::mutex> lock(m_startLock);
        m_opening = false;
        if (m_interrupted) result = -1;
    }
    if (result != 0) {
        if (m_streamClient) m_tlsRefusal = m_streamClient->GetOpenError();
        LogError("start rtsp failed");
        return -1;
    }
    // Packets may already be decoding; a first picture shown meanwhile has
    // its notice wait for the duration.
    StoreDuration(static_cast<uint64_t>(m_streamClient->GetDuration()));
    // A network stream without a duration is live, whatever its protocol:
    // one that falls silent is shown lost within the devices' bound, before
    // its reads time out.
    if (m_duration == 0 && IsNetworkUrl(url)) StartSilenceWatch();
    return 0;
}

void VodAdapter::InterruptStart() {
    std::lock_guard<std::mutex> lock(m_startLock);
    m_interrupted = true;
    // Only while Start opens: its stop flag ends the opening at once.
    if (m_opening) m_streamClient->Stop();
}

int VodAdapter::EndRealPlay() {
    Stop();
    return 0;
}

void VodAdapter::Stop() {
    StopRunning();
    ReleaseSource();
    Teardown();
}

int VodAdapter::SeekWithinRun(int positionMs) {
    // The read thread carries the seek out and reports it; until then the
    // pictures still come from the old position and post no progress that
    // would move the bar back.
    if (m_streamClient) {
        CancelStep();
        HoldProgressUntilSeekDone();
        if (m_streamClient->Seek(positionMs) != 0) ReleaseProgress();  // nothing will be reported
    }
    return 0;
}

int VodAdapter::CheckParameters(bool) {
    std::string url, verify;
    if (!m_params || m_params->Get(PARAM_URL, url) != 0) return -1;
    if (m_params->Get(PARAM_TLS_VERIFY, verify) == 0 && verify != "0" && verify != "1") {
        LogError("VodAdapter::CheckParameters(), tls_verify must be 0 or 1");
        return -1;
    }
    return 0;
}

void VodAdapter::ApplyTlsTrust() {
    std::string caFile, verify;
    m_params->Get(PARAM_CA_FILE, caFile);
    const bool off = m_params->Get(PARAM_TLS_VERIFY, verify) == 0 && verify == "0";
    m_streamClient->SetTlsTrust(caFile.c_str(), off ? 0 : 1);
}

std::string VodAdapter::TlsRefusal() const {
    return m_tlsRefusal.empty() ? std::string() : "certificate refused: " + m_tlsRefusal;
}

int VodAdapter::ReleaseSource() {
    if (m_streamClient) IStreamClient::Destroy(&m_streamClient);
    return 0;
}
