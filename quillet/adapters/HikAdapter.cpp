#include "HikAdapter.h"

#include <memory>

#include <chrono>
#include <cstring>
#include <string>

#include "AccessUnitFrameType.h"
#include "Diagnostics.h"
#include "MediaFormat.h"
#include "ParamLocalTime.h"
#include "PlayNotify.h"
#include "ScheduleScale.h"
#include "windows.h"

namespace {

constexpr int kStreamTypeH264 = 0x1B;
constexpr int kStreamTypeH265 = 0x24;
constexpr int kStreamTypeAudioALaw = 0x90;
constexpr int kStreamTypeAudioMuLaw = 0x91;
constexpr WORD kMediaHeaderH265 = 5;  // the header packet's video format for H.265
constexpr int kMediaHeaderFormatOffset = 10;
constexpr DWORD kPacketTypeHeader = 0;
constexpr DWORD kFirstPrivatePacketType = 10;  // audio and private data
constexpr DWORD kPacketTypeAudio = 10;         // G.711, 8 kHz mono
constexpr DWORD kPacketFlagMuLaw = 2;
// A playback's sound packet reaches us at about its time on the pacing
// clock, and the part of it already past when the output mixes it is
// dropped; played this much later it is placed whole, about when its
// picture, handed to the decoder at that time, is on the screen.
constexpr int64_t kPlayBackSoundLeadUs = 20000;

NET_DVR_TIME SdkTime(const ParamTime& t, int extraSecond) {
    NET_DVR_TIME sdk;
    sdk.dwYear = static_cast<DWORD>(t.year);
    sdk.dwMonth = static_cast<DWORD>(t.month);
    sdk.dwDay = static_cast<DWORD>(t.day);
    sdk.dwHour = static_cast<DWORD>(t.hour);
    sdk.dwMinute = static_cast<DWORD>(t.minute);
    sdk.dwSecond = static_cast<DWORD>(t.second + extraSecond);
    return sdk;
}

// Overwrites a secret so no copy of it outlives its use.
void Wipe(void* data, size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

}  // namespace

HikAdapter::HikAdapter(Parameter* params, HWND notifyWnd) : AdapterBase(params, notifyWnd), m_demuxer(this) {
    NET_DVR_Init();
    NET_DVR_SetConnectTime(3000, 1);
    NET_DVR_SetReconnect(static_cast<DWORD>(ScheduleMs(10000)), 1);
}

HikAdapter::~HikAdapter() {
    EndRealPlay();
    EndPlayBack();
    NET_DVR_Cleanup();
}

int HikAdapter::DeviceLogin() {
    // What the login's own thread fills in; it may outlive this adapter.
    struct Login {
        NET_DVR_USER_LOGIN_INFO info;
        NET_DVR_DEVICEINFO_V40 device;
        LONG id = -1;
        DWORD error = 0;
    };
    auto login = std::make_shared<Login>();
    std::memset(&login->info, 0, sizeof(login->info));
    std::memset(&login->device, 0, sizeof(login->device));
    std::string password = ParameterText(PARAM_PASSWORD);
    CopyToSdkField(login->info.sDeviceAddress, sizeof(login->info.sDeviceAddress), ParameterText(PARAM_DEVADDRESS));
    login->info.wPort = static_cast<WORD>(m_port);
    CopyToSdkField(login->info.sUserName, sizeof(login->info.sUserName), ParameterText(PARAM_USERNAME));
    CopyToSdkField(login->info.sPassword, sizeof(login->info.sPassword), password);
    Wipe(&password[0], password.size());
    login->info.bUseAsynLogin = 0;

    // The SDK's synchronous login waits for a recorder that never answers up
    // to its connect time; a stop gives up on it (InterruptStart) and the
    // login's thread logs out whatever it got.
    const bool finished = RunDeviceCall(
        [login] {
            login->id = NET_DVR_Login_V40(&login->info, &login->device);
            login->error = login->id < 0 ? NET_DVR_GetLastError() : 0;
            Wipe(login->info.sPassword, sizeof(login->info.sPassword));
        },
        [login] {
            if (login->id >= 0) NET_DVR_Logout(login->id);
        });
    if (!finished) {
        LogError("HikAdapter::DeviceLogin() Login given up: the run was stopped");
        return -1;
    }
    m_loginId = login->id;
    if (m_loginId < 0) {
        LogError("HikAdapter::DeviceLogin() Login failed, error code:", login->error);
        LogError("HikAdapter::DeviceLogin() cause: the SDK refused the login to ", ParameterText(PARAM_DEVADDRESS), ":",
                 m_port, " with error ", login->error);
        return -1;
    }
    m_firstDigitalChannel = login->device.byStartDChan;
    return 0;
}

bool HikAdapter::RunDeviceCall(std::function<void()> call, std::function<void()> undo) {
    return m_deviceCalls.Run(
        [call = std::move(call)] {
            NET_DVR_Init();
            call();
            NET_DVR_Cleanup();
        },
        std::move(undo));
}

LONG HikAdapter::OpenStream(const char* what, std::function<LONG()> open, std::function<void(LONG)> close) {
    // What the call's own thread fills in; it may outlive this adapter.
    struct Opened {
        LONG handle = -1;
        DWORD error = 0;
    };
    auto opened = std::make_shared<Opened>();
    const bool finished = RunDeviceCall(
        [opened, open = std::move(open)] {
            opened->handle = open();
            opened->error = opened->handle < 0 ? NET_DVR_GetLastError() : 0;
        },
        [opened, close = std::move(close)] {
            if (opened->handle >= 0) close(opened->handle);
        });
    if (!finished) {
        LogError(what, " given up: the run was stopped");
        return -1;
    }
    if (opened->handle < 0) LogError(what, " error, ", opened->error);
    return opened->handle;
}

void HikAdapter::InterruptStart() { m_deviceCalls.Abandon(); }

void HikAdapter::InterruptSeek() {
    StopRunning();
    m_deviceCalls.Abandon();
}

int HikAdapter::StartRealPlay(HWND videoWnd) { return StartDeviceRun(videoWnd, false); }

int HikAdapter::OpenDeviceStream(bool playback) {
    if (playback) {
        if (HikPlayBack(m_beginTime, m_endTime) == 0) return 0;
        LogError("HikPlayBack failed");
        return -1;
    }
    m_packAssembler = std::make_unique<PsPackAssembler>(&m_demuxer);
    NET_DVR_PREVIEWINFO preview;
    std::memset(&preview, 0, sizeof(preview));
    preview.lChannel = StreamChannel();
    preview.dwStreamType = 0;
    preview.dwLinkMode = 0;
    preview.hPlayWnd = 0;  // the SDK renders nothing; the window is the renderer's
    preview.bBlocked = 1;
    // The preview delivers from inside the opening call, which a stop may
    // give up on: its data comes through a route the stop revokes.
    m_liveRoute = std::make_shared<CallbackRoute<HikAdapter>>(this);
    const LONG loginId = m_loginId;
    m_previewHandle = OpenStream(
        "NET_DVR_RealPlay_V40",
        [loginId, preview, route = m_liveRoute]() mutable {
            return NET_DVR_RealPlay_V40(loginId, &preview, &HikAdapter::RealDataCallback, route.get());
        },
        // The route is kept until the preview is stopped: no callback runs after that.
        [route = m_liveRoute](LONG handle) { NET_DVR_StopRealPlay(handle); });
    return m_previewHandle < 0 ? -1 : 0;
}

int HikAdapter::EndRealPlay() {
    StopDevice();
    m_packAssembler.reset();
    m_firstDigitalChannel = 0;
    Teardown();
    return 0;
}

void HikAdapter::StopDevice() {
    StopRunning();
    StopSilenceWatch();
    // Both kinds of stream are closed whichever stop runs first (the
    // destructor ends a live run before a playback), so no callback is left
    // running when the decoder goes.
    if (m_previewHandle >= 0) {
        NET_DVR_StopRealPlay(m_previewHandle);  // no callback runs after this
        m_previewHandle = -1;
    }
    if (m_liveRoute) {
        // A preview given up on may still deliver until its thread stops it.
        m_liveRoute->Revoke();
        m_liveRoute.reset();
    }
    StopDevicePlayBack();
    if (m_loginId >= 0) {
        NET_DVR_Logout(m_loginId);
        m_loginId = -1;
    }
}

void CALLBACK HikAdapter::RealDataCallback(LONG, DWORD dataType, BYTE* buffer, DWORD size, void* user) {
    if (dataType != NET_DVR_STREAMDATA || !user || !buffer) return;
    static_cast<CallbackRoute<HikAdapter>*>(user)->Deliver(
        [&](HikAdapter& adapter) { adapter.TakeLiveChunk(buffer, static_cast<int>(size)); });
}

void HikAdapter::TakeLiveChunk(const BYTE* buffer, int size) {
    if (m_packAssembler) m_packAssembler->TakeChunk(buffer, size);
}

void HikAdapter::OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) {
    if (!m_videoDecoder) return;
    int codecFmt;
    if (streamType == kStreamTypeH264)
        codecFmt = CODEC_FMT_H264;
    else if (streamType == kStreamTypeH265)
        codecFmt = CODEC_FMT_H265;
    else
        return;
    DecodeFrame(data, size, pts, FrameTypeOfAccessUnit(data, size, codecFmt), codecFmt);
}

void HikAdapter::OnAudioFrame(const unsigned char* data, int size, int streamType, int64_t pts) {
    PlaySound(data, size, streamType, pts, 0);  // live: played as it arrives
}

void HikAdapter::PlaySound(const unsigned char* data, int size, int streamType, int64_t pts, int64_t dueUs) {
    if (streamType != kStreamTypeAudioALaw && streamType != kStreamTypeAudioMuLaw) return;
    StreamAudioPacket packet{};
    packet.codec = streamType == kStreamTypeAudioALaw ? AudioCodecG711A : AudioCodecG711U;
    packet.sampleRate = 8000;
    packet.channels = 1;
    packet.data = data;
    packet.size = size;
    packet.timestamp = pts;
    packet.dueUs = dueUs;
    OnAudioPacket(packet);
}

int HikAdapter::StartPlayBack(HWND videoWnd) { return StartDeviceRun(videoWnd, true); }

int HikAdapter::HikPlayBack(const ParamTime& begin, const ParamTime& end) {
    m_lastDelivery = 0;
    NET_DVR_VOD_PARA request;
    std::memset(&request, 0, sizeof(request));
    request.dwSize = sizeof(request);
    request.struIDInfo.dwSize = sizeof(request.struIDInfo);
    request.struIDInfo.dwChannel = static_cast<DWORD>(StreamChannel());
    request.struBeginTime = SdkTime(begin, 0);
    // The range's last second is asked one higher (59 becomes 60), so the
    // device plays that second out.
    request.struEndTime = SdkTime(end, 1);
    request.hWnd = 0;
    // Opening waits for the recorder (a start's or a seek's), up to the
    // SDK's connect time; a stop gives up on it and its thread stops a
    // playback it opened. Nothing calls back before the callback is set.
    const LONG loginId = m_loginId;
    m_playbackHandle = OpenStream(
        "NET_DVR_PlayBackByTime_V40", [loginId, request] { return NET_DVR_PlayBackByTime_V40(loginId, &request); },
        [](LONG handle) { NET_DVR_StopPlayBack(handle); });
    if (m_playbackHandle < 0) return -1;
    // A failure from here on leaves the handle for the next stop to close.
    if (!NET_DVR_SetPlayBackESCallBack(m_playbackHandle, &HikAdapter::PlayBackEsCallback, this)) {
        LogError("NET_DVR_SetPlayBackESCallBack error, ", NET_DVR_GetLastError());
        return -1;
    }
    if (!NET_DVR_PlayBackControl_V40(m_playbackHandle, NET_DVR_PLAYSTART, nullptr, 0, nullptr, nullptr)) {
        LogError("NET_DVR_PlayBackControl_V40 error, ", NET_DVR_GetLastError());
        return -1;
    }
    return 0;
}

void HikAdapter::StopDevicePlayBack() {
    if (m_playbackHandle < 0) return;
    // A callback paused or pacing on the stream thread wakes, sees the flag
    // and returns, so the SDK's stop (which waits for that thread) returns.
    m_playbackStopping = true;
    m_runState.Wake();
    NET_DVR_SetPlayBackESCallBack(m_playbackHandle, nullptr, nullptr);
    NET_DVR_StopPlayBack(m_playbackHandle);  // no callback runs after this
    m_playbackHandle = -1;
    m_playbackStopping = false;
}

void CALLBACK HikAdapter::PlayBackEsCallback(LONG, NET_DVR_PACKET_INFO_EX* packet, void* user) {
    if (!user || !packet) return;
    static_cast<HikAdapter*>(user)->TakePlayBackPacket(*packet);
}

bool HikAdapter::PlayBackStopping() const {
    return m_runState.Locked([this] { return PlayBackStoppingLocked(); });
}

bool HikAdapter::PlayBackStoppingLocked() const {
    return m_runState.StateLocked() == RUN_IDLE || m_playbackStopping.load();
}

void HikAdapter::TakePlayBackPacket(const NET_DVR_PACKET_INFO_EX& packet) {
    // A paused run holds the stream thread here until it resumes or stops.
    bool paused = false;
    m_runState.Wait([this, &paused] {
        paused = paused || m_runState.StateLocked() == RUN_PAUSED;
        return m_runState.StateLocked() != RUN_PAUSED || PlayBackStoppingLocked();
    });
    // After a pause the next frame is delivered at once and anchors the pacing anew.
    if (paused) m_lastDelivery = 0;
    if (PlayBackStopping()) return;
    if (packet.dwPacketType == kPacketTypeHeader) {
        // The header packet describes the stream: its video format names the codec.
        if (packet.pPacketBuffer && packet.dwPacketSize >= kMediaHeaderFormatOffset + sizeof(WORD)) {
            WORD format;
            std::memcpy(&format, packet.pPacketBuffer + kMediaHeaderFormatOffset, sizeof(format));
            m_playbackCodecFmt = format == kMediaHeaderH265 ? CODEC_FMT_H265 : CODEC_FMT_H264;
        }
        return;
    }
    const int64_t frameTimeMs =
        LocalCalendarSeconds(static_cast<int>(packet.dwYear), static_cast<int>(packet.dwMonth),
                             static_cast<int>(packet.dwDay), static_cast<int>(packet.dwHour),
                             static_cast<int>(packet.dwMinute), static_cast<int>(packet.dwSecond)) *
            1000 +
        packet.dwMillisecond;
    const int64_t timestamp = frameTimeMs * 90;
    if (packet.dwPacketType == kPacketTypeAudio && packet.pPacketBuffer) {
        // The device sends each sound packet just after the pictures of its
        // time: it is due on the pictures' pacing clock, at its time's
        // distance from the last paced frame, kPlayBackSoundLeadUs later.
        // Before a frame anchors that clock (the start, a seek, a resume) it
        // plays as it arrives.
        const int64_t dueUs = m_lastDelivery == 0 ? 0
                                                  : m_lastDeliveryUs + (frameTimeMs - m_lastDeliveryFrameMs) * 1000 +
                                                        kPlayBackSoundLeadUs;
        PlaySound(packet.pPacketBuffer, static_cast<int>(packet.dwPacketSize),
                  (packet.dwFlag & kPacketFlagMuLaw) != 0 ? kStreamTypeAudioMuLaw : kStreamTypeAudioALaw, timestamp,
                  dueUs);
        return;
    }
    const int codecFmt = m_playbackCodecFmt.load();
    if (packet.dwPacketType >= kFirstPrivatePacketType || codecFmt == 0 || !packet.pPacketBuffer) return;

    const int size = static_cast<int>(packet.dwPacketSize);
    const int frameType = FrameTypeOfAccessUnit(packet.pPacketBuffer, size, codecFmt);

    if (packet.dwFrameRate == 0) {
        // Nothing to pace by and no end to tell: delivered as it comes.
        DecodeFrame(packet.pPacketBuffer, size, timestamp, frameType, codecFmt);
        return;
    }
    if (m_lastDelivery != 0) {
        // At the play speed the device sends faster or slower: so does the pacing.
        const int step = GetPlaySpeed();
        const uint32_t frameMs = static_cast<uint32_t>(ScheduleMs(1000 / packet.dwFrameRate));
        const uint32_t interval = step >= 0 ? frameMs >> step : frameMs << -step;
        const uint32_t elapsed = static_cast<uint32_t>(GetTickCount64() - m_lastDelivery);
        if (elapsed < interval)
            m_runState.WaitFor(std::chrono::milliseconds(interval - elapsed), [this] { return PlayBackStoppingLocked(); });
        if (PlayBackStopping()) return;  // a stop cut the wait short: the frame is not delivered
    }
    if (!m_videoDecoder) return;
    DecodeFrame(packet.pPacketBuffer, size, timestamp, frameType, codecFmt);
    m_lastDelivery = GetTickCount64();
    m_lastDeliveryUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    m_lastDeliveryFrameMs = frameTimeMs;

    // The end: within half a second of the range's length from the first
    // picture. Every later frame tells it again until the run is ended.
    if (PlayedOut(frameTimeMs, 500)) PostNotify(NOTIFY_END, DurationNotifyValue());
}

int HikAdapter::TogglePause() {
    if (!Running()) return -1;
    if (!m_runState.Apply(CheckPaused() == 0 ? RUN_EVENT_RESUME : RUN_EVENT_PAUSE)) return -1;
    HoldChanged();
    return 0;
}

int HikAdapter::CheckPaused() { return m_runState.State() == RUN_PAUSED ? 0 : -1; }

int HikAdapter::SeekWithinRun(int positionMs) { return RestartSourceAt(positionMs); }

void HikAdapter::StopSourceForSeek() { StopDevicePlayBack(); }

int HikAdapter::RestartSource(int positionMs) {
    if (HikPlayBack(ParamTimeAfter(m_beginTime, positionMs), m_endTime) == 0) return 0;
    LogError("HikPlayBack failed");
    return -1;
}

int HikAdapter::EndPlayBack() {
    StopDevice();
    m_playbackCodecFmt = 0;
    Teardown();
    return 0;
}

int HikAdapter::ReleaseSource() {
    StopDevicePlayBack();
    return 0;
}

bool HikAdapter::DeviceSpeedCommand(enDeviceSpeed command) {
    if (m_playbackHandle < 0) return false;
    const DWORD code = command == DEVICE_SPEED_FAST   ? NET_DVR_PLAYFAST
                       : command == DEVICE_SPEED_SLOW ? NET_DVR_PLAYSLOW
                                                      : NET_DVR_PLAYNORMAL;
    if (NET_DVR_PlayBackControl_V40(m_playbackHandle, code, nullptr, 0, nullptr, nullptr)) return true;
    LogError("NET_DVR_PlayBackControl_V40 error, ", NET_DVR_GetLastError());
    return false;
}
