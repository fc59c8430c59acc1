#include "DahuaAdapter.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "DahuaTime.h"
#include "Diagnostics.h"
#include "PlayNotify.h"

namespace {
// The SDK's operations, bound once per process; null when one is missing.
const DhNetSdkFunctions* LoadedSdk() {
    static DhNetSdkFunctions table;
    static const bool loaded = [] {
        const bool ok = DhNetSdkLoad(table) == 0;
        if (!ok) LogError("DahuaAdapter() dhnetsdk lacks an operation");
        return ok;
    }();
    return loaded ? &table : nullptr;
}

// The SDK's disconnect callback carries only the login handle: this maps the
// handle of each run's login to its adapter. The lock guards the map and is
// held while the callback tells the adapter, and a stop removes its entry
// before it logs out, so the callback never reaches an adapter that is gone.
struct LoginRegistry {
    std::mutex lock;
    std::map<LONG, DahuaAdapter*> adapters;
};
LoginRegistry& Logins() {
    static LoginRegistry registry;
    return registry;
}
}  // namespace

DahuaAdapter::DahuaAdapter(Parameter* params, HWND notifyWnd) : AdapterBase(params, notifyWnd), m_sdk(LoadedSdk()) {
    if (m_sdk) m_sdk->Init(&DahuaAdapter::OnDisconnect, nullptr);
}

DahuaAdapter::~DahuaAdapter() {
    // Waits for a start still running on another thread, then stops.
    StopRun(true);
    if (m_sdk) m_sdk->Cleanup();
}

int DahuaAdapter::DeviceLogin() {
    // What the login's own thread fills in; it may outlive this adapter.
    struct Login {
        NET_IN_LOGIN_INFO in;
        NET_OUT_LOGIN_INFO out;
        LONG handle = 0;
        unsigned long error = 0;
    };
    auto login = std::make_shared<Login>();
    std::memset(&login->in, 0, sizeof(login->in));
    login->in.dwSize = sizeof(login->in);
    CopyToSdkField(login->in.szIP, sizeof(login->in.szIP), ParameterText(PARAM_DEVADDRESS));
    login->in.nPort = m_port;
    CopyToSdkField(login->in.szUserName, sizeof(login->in.szUserName), ParameterText(PARAM_USERNAME));
    std::string password = ParameterText(PARAM_PASSWORD);
    CopyToSdkField(login->in.szPassword, sizeof(login->in.szPassword), password);
    explicit_bzero(&password[0], password.size());
    login->in.nLoginMode = 0;
    std::memset(&login->out, 0, sizeof(login->out));
    login->out.dwSize = sizeof(login->out);

    // A recorder that never answers holds the SDK's login up to its connect
    // time; a stop gives up on it (InterruptStart) and the login's thread
    // logs out whatever it got. The SDK's table is the process's.
    const DhNetSdkFunctions* sdk = m_sdk;
    const bool finished = sdk != nullptr && RunDeviceCall(
                                                [sdk, login] {
                                                    login->handle = sdk->Login(&login->in, &login->out);
                                                    login->error = login->handle == 0 ? sdk->GetLastError() : 0;
                                                    // The password leaves no copy behind.
                                                    explicit_bzero(login->in.szPassword, sizeof(login->in.szPassword));
                                                },
                                                [sdk, login] {
                                                    if (login->handle != 0) sdk->Logout(login->handle);
                                                });
    m_loginHandle = finished ? login->handle : 0;
    if (m_loginHandle == 0) {
        const auto code = login->error;
        LogError("DahuaAdapter::DeviceLogin() Login failed, error code:", code);
        LogError("DahuaAdapter::DeviceLogin() cause: ",
                 !m_sdk      ? "the SDK is not loaded, no login to "
                 : !finished ? "the run was stopped during the login to "
                             : "the SDK refused the login to ",
                 ParameterText(PARAM_DEVADDRESS), ":", m_port, " with error ", code);
        return -1;
    }
    std::lock_guard<std::mutex> registryLock(Logins().lock);
    Logins().adapters[m_loginHandle] = this;
    return 0;
}

bool DahuaAdapter::RunDeviceCall(std::function<void()> call, std::function<void()> undo) {
    const DhNetSdkFunctions* sdk = m_sdk;
    return m_deviceCalls.Run(
        [sdk, call = std::move(call)] {
            sdk->Init(&DahuaAdapter::OnDisconnect, nullptr);
            call();
            sdk->Cleanup();
        },
        std::move(undo));
}

void DahuaAdapter::InterruptStart() { m_deviceCalls.Abandon(); }

void DahuaAdapter::InterruptSeek() {
    StopRunning();
    m_deviceCalls.Abandon();
}

int DahuaAdapter::StartStreamClient() {
    m_streamClient = IStreamClient::Create(PassiveReceived, FrameRateCtrlOn);
    if (m_streamClient) m_streamClient->SetAudioCallback(this);  // refused there while the sound is off
    return m_streamClient && m_streamClient->Start("", false, this) == 0 ? 0 : -1;
}

int DahuaAdapter::SdkChannel() const { return m_channel > 0 ? m_channel - 1 : m_channel; }

int DahuaAdapter::StartRealPlay(HWND videoWnd) { return StartDeviceRun(videoWnd, false); }

int DahuaAdapter::OpenDeviceStream(bool playback) {
    if (StartStreamClient() != 0) {
        LogError("start rtsp failed");
        return -1;
    }
    if (playback) {
        if (StartDevicePlayBack(ToNetTime(m_beginTime), ToNetTime(m_endTime)) == 0) return 0;
        LogError("DahuaPlayBack failed");
        return -1;
    }
    // Opening waits for the recorder; a stop gives up on it and its thread
    // stops a stream it opened. Nothing calls back before the callback is set.
    auto opened = std::make_shared<LONG>(0);
    const DhNetSdkFunctions* sdk = m_sdk;
    const LONG loginHandle = m_loginHandle;
    const int channel = SdkChannel();
    const bool finished = RunDeviceCall(
        [sdk, opened, loginHandle, channel] { *opened = sdk->CLIENT_RealPlayEx(loginHandle, channel, nullptr, 0); },
        [sdk, opened] {
            if (*opened != 0) sdk->StopRealPlay(*opened);
        });
    m_liveHandle = finished ? *opened : 0;
    if (m_liveHandle == 0) {
        LogError("CLIENT_RealPlayEx() error", finished ? "" : ": given up, the run was stopped");
        return -1;
    }
    m_sdk->SetRealDataCallBack(m_liveHandle, &DahuaAdapter::OnRealData, this, 1);
    return 0;
}

int DahuaAdapter::StartDevicePlayBack(NET_TIME begin, NET_TIME end) {
    // The SDK's call waits for the recorder (a start's or a seek's) and
    // registers the callbacks itself, so a call given up on may deliver once
    // it completes, after the run: its callbacks come through a route the
    // stop revokes, and its thread stops the playback it opened (no callback
    // runs after that), keeping the route till then.
    auto route = std::make_shared<CallbackRoute<DahuaAdapter>>(this);
    m_playbackRoute = route;
    auto opened = std::make_shared<LONG>(0);
    const DhNetSdkFunctions* sdk = m_sdk;
    const LONG loginHandle = m_loginHandle;
    const int channel = SdkChannel();
    const bool finished = RunDeviceCall(
        [sdk, opened, loginHandle, channel, begin, end, route]() mutable {
            *opened = sdk->CLIENT_PlayBackByTimeEx(loginHandle, channel, &begin, &end, nullptr,
                                                   &DahuaAdapter::OnPlayBackProgress, route.get(),
                                                   &DahuaAdapter::OnPlayBackData, route.get());
        },
        [sdk, opened, route] {
            if (*opened != 0) sdk->StopPlayBack(*opened);
        });
    m_playbackHandle = finished ? *opened : 0;
    if (m_playbackHandle == 0) {
        LogError("CLIENT_PlayBackByTimeEx ERROR", finished ? "" : ": given up, the run was stopped");
        return -1;
    }
    return 0;
}

int DahuaAdapter::StartPlayBack(HWND videoWnd) { return StartDeviceRun(videoWnd, true); }

int DahuaAdapter::SeekWithinRun(int positionMs) { return RestartSourceAt(positionMs); }

void DahuaAdapter::StopSourceForSeek() {
    // The old playback goes silently with its client and its bytes: no end
    // notice can come from it once its SDK stream is stopped.
    m_replacingPlayback = true;
    FenceEndHandling();
    if (m_streamClient) m_streamClient->Stop();
    ReleaseSource();
    if (m_streamClient) IStreamClient::Destroy(&m_streamClient);
    m_replacingPlayback = false;
}

int DahuaAdapter::RestartSource(int positionMs) {
    if (!m_sdk || m_loginHandle == 0) return -1;
    if (StartStreamClient() != 0) {
        LogError("start rtsp failed");
        return -1;
    }
    if (StartDevicePlayBack(SeekBeginTime(m_beginTime, positionMs), ToNetTime(m_endTime)) != 0) {
        LogError("DahuaPlayBack failed");
        return -1;
    }
    return 0;
}

void DahuaAdapter::FenceEndHandling() { std::lock_guard<std::mutex> barrier(m_drainLock); }

bool DahuaAdapter::DrainCancelled() const { return !Running() || m_replacingPlayback.load(); }

int DahuaAdapter::StopRun(bool waitForStart) {
    StopRunning();
    FenceEndHandling();
    std::unique_lock<std::mutex> lock(m_sourceLock, std::defer_lock);
    if (waitForStart) {
        lock.lock();
    } else if (!lock.try_lock()) {
        // A start runs on another thread (a login can take seconds): it gives
        // up at its next step, and the destructor finishes the stop.
        return 0;
    }
    StopSilenceWatch();
    // Pushes in progress return and later ones do nothing, so the SDK
    // streams close promptly; no callback runs once they are closed, and
    // only then does the client go.
    if (m_streamClient) m_streamClient->Stop();
    if (m_liveHandle != 0) {
        m_sdk->StopRealPlay(m_liveHandle);
        m_liveHandle = 0;
    }
    ReleaseSource();
    if (m_streamClient) IStreamClient::Destroy(&m_streamClient);
    if (m_loginHandle != 0) {
        {
            std::lock_guard<std::mutex> registryLock(Logins().lock);
            Logins().adapters.erase(m_loginHandle);
        }
        m_sdk->Logout(m_loginHandle);
        m_loginHandle = 0;
    }
    Teardown();
    return 0;
}

int DahuaAdapter::EndRealPlay() { return StopRun(false); }

int DahuaAdapter::EndPlayBack() { return StopRun(false); }

int DahuaAdapter::ReleaseSource() {
    if (m_playbackHandle != 0) {
        m_sdk->StopPlayBack(m_playbackHandle);
        m_playbackHandle = 0;
    }
    if (m_playbackRoute) {
        // A playback given up on may still deliver until its thread stops
        // it; the stream client was stopped first, so no delivery waits on it.
        m_playbackRoute->Revoke();
        m_playbackRoute.reset();
    }
    return 0;
}

void DahuaAdapter::PushDeviceBytes(LONG handle, const BYTE* buffer, DWORD size) {
    if (handle != 0 && m_streamClient && Running()) m_streamClient->PushData(buffer, static_cast<int>(size));
}

void DahuaAdapter::OnPlayBackEnd() {
    // The device has sent everything; the end is reported once the client
    // has read what it holds. A stop or a seek stops the client before it
    // closes this SDK stream (which waits for this callback), so the client
    // outlives the wait and its stop ends the wait without a notice.
    IStreamClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_drainLock);
        if (DrainCancelled()) return;
        client = m_streamClient;
    }
    if (client && client->WaitUntilConsumed() != 0) return;
    std::lock_guard<std::mutex> lock(m_drainLock);
    if (!DrainCancelled()) PostNotify(NOTIFY_END, DurationNotifyValue());
}

void CALLBACK DahuaAdapter::OnDisconnect(LONG loginId, char* ip, LONG port, void*) {
    LogInfo("Device disconnect, IP(", ip ? ip : "", ") Port(", port, ")");
    // The SDK does not bring the stream back: the view stays lost until the
    // retry button restarts the run.
    std::lock_guard<std::mutex> registryLock(Logins().lock);
    auto it = Logins().adapters.find(loginId);
    if (it != Logins().adapters.end()) it->second->MarkSignalLost();
}

void CALLBACK DahuaAdapter::OnRealData(LONG realHandle, DWORD, BYTE* buffer, DWORD size, LONG, void* user) {
    if (user) static_cast<DahuaAdapter*>(user)->PushDeviceBytes(realHandle, buffer, size);
}

void CALLBACK DahuaAdapter::OnPlayBackProgress(LONG, DWORD, DWORD downloadedSize, void* user) {
    if (user && downloadedSize == DH_DOWNLOAD_DONE)
        static_cast<CallbackRoute<DahuaAdapter>*>(user)->Deliver([](DahuaAdapter& adapter) { adapter.OnPlayBackEnd(); });
}

int CALLBACK DahuaAdapter::OnPlayBackData(LONG playHandle, DWORD, BYTE* buffer, DWORD size, void* user) {
    if (!user) return 0;
    static_cast<CallbackRoute<DahuaAdapter>*>(user)->Deliver(
        [&](DahuaAdapter& adapter) { adapter.PushDeviceBytes(playHandle, buffer, size); });
    return 1;
}

int DahuaAdapter::ApplySourceSpeed(int step) {
    if (CommandDeviceSpeed(step) != 0) return -1;
    // The passive client paces what the device sends at its frame rate:
    // it goes at the device's rate too.
    if (m_streamClient) m_streamClient->SetPlaySpeed(step);
    return 0;
}

bool DahuaAdapter::DeviceSpeedCommand(enDeviceSpeed command) {
    if (!m_sdk || m_playbackHandle == 0) return false;
    const DhPlayBackSpeedFn call = command == DEVICE_SPEED_FAST   ? m_sdk->FastPlayBack
                                   : command == DEVICE_SPEED_SLOW ? m_sdk->SlowPlayBack
                                                                  : m_sdk->NormalPlayBack;
    if (call(m_playbackHandle)) return true;
    LogError("DahuaAdapter::DeviceSpeedCommand() error, ", m_sdk->GetLastError());
    return false;
}
