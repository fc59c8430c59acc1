// The exported NET_DVR_* functions and the SDK's tables of logins and
// streams. Every function may be called from any thread: m_lock guards the
// tables and settings; no call into a stream (Open, Stop) is made under it.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "HCNetSDK.h"
#include "HikStreams.h"
#include "devicewire/DeviceSession.h"
#include "devicewire/HandleTables.h"
#include "devicewire/LocalTime.h"

using namespace devicewire;

namespace {

// Kept per thread, so a failure in one thread does not overwrite the error another is about to
// read.
thread_local DWORD t_lastError = NET_DVR_NOERROR;

// Our error numbers are the wire's result numbers.
BOOL Fail(DWORD error) {
    t_lastError = error;
    return FALSE;
}
// For calls that return a handle: 0 is a valid handle, so FALSE could not signal a failure there.
LONG FailHandle(DWORD error) {
    t_lastError = error;
    return -1;
}
// Clears the error as well, so an older failure is not read after a call that worked.
BOOL Succeed() {
    t_lastError = NET_DVR_NOERROR;
    return TRUE;
}

using HikTables = HandleTables<HikLiveView, HikPlayback>;

// m_lock guards everything below and the tables of the base.
class HikSdkState : public HikTables {
public:
    // Built on first use and shared by the whole process; C++ makes the construction of a local
    // static thread-safe.
    static HikSdkState& Instance() {
        static HikSdkState state;
        return state;
    }

    std::mutex m_lock;
    // Calls to Init not yet matched by a Cleanup; at 0, logins are refused. The settings below are
    // not reset by either call.
    int m_initCount = 0;
    int m_connectWaitMs = 3000;
    int m_connectAttempts = 1;
    ReconnectPolicy m_reconnect{true, 30000};
    // One counter serves logins, live views and playbacks, so a number is unique across all three.
    // Cleanup does not reset it, and a stream that fails to open still uses up its number.
    LONG m_nextHandle = 0;
};

// Looks up a login under the lock; sets the error when there is none.
std::shared_ptr<DeviceSession> FindLogin(HikSdkState& s, LONG userId) {
    if (s.m_initCount == 0) {
        t_lastError = NET_DVR_ERR_NOT_INIT;
        return nullptr;
    }
    auto it = s.m_logins.find(userId);
    if (it == s.m_logins.end()) {
        t_lastError = NET_DVR_ERR_NOT_LOGGED_IN;
        return nullptr;
    }
    return it->second;
}

// Call with m_lock held, as it reads the settings. The connect limits are taken now and not from
// the login, so a NET_DVR_SetConnectTime made after the login applies to streams opened later. The
// channel becomes an index from 0: with a first digital channel of 33, channel 34 gives 1.
MediaStreamRequest StreamRequest(HikSdkState& s, const DeviceSession& login, LONG channel) {
    MediaStreamRequest request;
    request.address = login.Address();
    request.address.connectTimeoutMs = s.m_connectWaitMs;
    request.address.connectAttempts = s.m_connectAttempts;
    request.token = login.Token();
    request.channelIndex = channel - login.FirstDigitalChannel();
    return request;
}

}  // namespace

NET_DVR_API BOOL NET_DVR_Init(void) {
    HikSdkState& s = HikSdkState::Instance();
    std::lock_guard<std::mutex> lock(s.m_lock);
    ++s.m_initCount;
    return Succeed();
}

NET_DVR_API BOOL NET_DVR_Cleanup(void) {
    HikSdkState& s = HikSdkState::Instance();
    // Declared outside the locked block so that what it takes over is closed after the lock is
    // released. Stopping a stream may wait for a callback, and that callback may itself be waiting
    // for m_lock.
    HikTables closing;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (s.m_initCount == 0) return Fail(NET_DVR_ERR_NOT_INIT);
        // After two Inits the first Cleanup only lowers the count to 1; the second reaches 0 and
        // empties the tables.
        if (--s.m_initCount > 0) return Succeed();
        closing.TakeAllFrom(s);
    }
    closing.CloseAll();
    return Succeed();
}

NET_DVR_API BOOL NET_DVR_SetConnectTime(DWORD dwWaitTime, DWORD dwTryTimes) {
    // A wait time outside 1 to 600000 ms is refused, while the number of tries is clamped: 0
    // becomes 1 and 250 becomes 100.
    if (dwWaitTime == 0 || dwWaitTime > 600000) return Fail(NET_DVR_ERR_PARAMETER);
    HikSdkState& s = HikSdkState::Instance();
    std::lock_guard<std::mutex> lock(s.m_lock);
    s.m_connectWaitMs = static_cast<int>(dwWaitTime);
    s.m_connectAttempts = dwTryTimes == 0 ? 1 : static_cast<int>(dwTryTimes > 100 ? 100 : dwTryTimes);
    return Succeed();
}

NET_DVR_API BOOL NET_DVR_SetReconnect(DWORD dwInterval, BOOL bEnableRecon) {
    HikSdkState& s = HikSdkState::Instance();
    std::lock_guard<std::mutex> lock(s.m_lock);
    s.m_reconnect.enabled = bEnableRecon != 0;
    // Clamped to 100 ms up to one hour while still unsigned, so a huge DWORD cannot turn into a
    // negative int. Streams get a copy of the policy when they start; a change here does not reach
    // those already running.
    s.m_reconnect.intervalMs = dwInterval < 100 ? 100 : static_cast<int>(dwInterval > 3600000 ? 3600000 : dwInterval);
    return Succeed();
}

// Reading does not clear the error, so repeated calls give the same number.
NET_DVR_API DWORD NET_DVR_GetLastError(void) { return t_lastError; }

NET_DVR_API LONG NET_DVR_Login_V40(LPNET_DVR_USER_LOGIN_INFO pLoginInfo, LPNET_DVR_DEVICEINFO_V40 lpDeviceInfo) {
    if (!pLoginInfo || !lpDeviceInfo) return FailHandle(NET_DVR_ERR_PARAMETER);
    if (pLoginInfo->bUseAsynLogin != 0) return FailHandle(NET_DVR_ERR_UNSUPPORTED);
    HikSdkState& s = HikSdkState::Instance();
    DeviceAddress address;
    {
        // Only the settings are copied under the lock. The login exchange runs without it, so a
        // slow device does not hold up other threads.
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (s.m_initCount == 0) return FailHandle(NET_DVR_ERR_NOT_INIT);
        address.connectTimeoutMs = s.m_connectWaitMs;
        address.connectAttempts = s.m_connectAttempts;
    }
    address.host = FieldText(pLoginInfo->sDeviceAddress, sizeof(pLoginInfo->sDeviceAddress));
    address.port = pLoginInfo->wPort;
    auto login = std::make_shared<DeviceSession>();
    uint32_t result = login->Login(address, FieldText(pLoginInfo->sUserName, sizeof(pLoginInfo->sUserName)),
                                   FieldText(pLoginInfo->sPassword, sizeof(pLoginInfo->sPassword)));
    if (result != WIRE_OK) return FailHandle(result);

    // The caller's structure is written only after the device accepted the login. Clearing it
    // first also zero-terminates the serial number, a fixed 11-character text in a 48-byte field.
    std::memset(lpDeviceInfo, 0, sizeof(*lpDeviceInfo));
    std::memcpy(lpDeviceInfo->sSerialNumber, "DEVSIM-0001", 11);
    int count = login->ChannelCount();
    // Capped because a plain cast to BYTE would turn 256 channels into 0.
    lpDeviceInfo->byDigitalChanNum = static_cast<BYTE>(count > 255 ? 255 : count);
    lpDeviceInfo->byStartDChan = static_cast<BYTE>(login->FirstDigitalChannel());
    std::lock_guard<std::mutex> lock(s.m_lock);
    LONG id = s.m_nextHandle++;
    s.m_logins[id] = login;
    Succeed();
    return id;
}

NET_DVR_API BOOL NET_DVR_Logout(LONG lUserID) {
    HikSdkState& s = HikSdkState::Instance();
    std::shared_ptr<DeviceSession> login;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        // Lookup and removal share one lock, so of two threads logging out the same id only one
        // gets the session; the other fails with NET_DVR_ERR_NOT_LOGGED_IN.
        if (!FindLogin(s, lUserID)) return FALSE;
        login = Take(s.m_logins, lUserID);
    }
    // Runs after the lock is released. The id is already gone from the table, so the call reports
    // success whatever comes of this step.
    login->Logout();
    return Succeed();
}

NET_DVR_API LONG NET_DVR_RealPlay_V40(LONG lUserID, LPNET_DVR_PREVIEWINFO lpPreviewInfo,
                                      REALDATACALLBACK fRealDataCallBack, void* pUser) {
    if (!lpPreviewInfo) return FailHandle(NET_DVR_ERR_PARAMETER);
    if (lpPreviewInfo->hPlayWnd != 0 || lpPreviewInfo->dwStreamType != 0 || lpPreviewInfo->dwLinkMode != 0)
        return FailHandle(NET_DVR_ERR_UNSUPPORTED);
    HikSdkState& s = HikSdkState::Instance();
    MediaStreamRequest request;
    ReconnectPolicy reconnect;
    std::shared_ptr<HikLiveView> live;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        std::shared_ptr<DeviceSession> login = FindLogin(s, lUserID);
        if (!login) return -1;
        request = StreamRequest(s, *login, lpPreviewInfo->lChannel);
        reconnect = s.m_reconnect;
        // The handle is assigned before the stream opens because the view is constructed with it,
        // together with the callback and its user pointer.
        live = std::make_shared<HikLiveView>(s.m_nextHandle++, fRealDataCallBack, pUser);
    }
    // Opened without the lock, since this waits for the device. On failure the view was not yet in
    // the table, so there is nothing to take back.
    uint32_t result = live->Stream().Open(request);
    if (result != WIRE_OK) return FailHandle(result);
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        // Must come before Start: a callback may run before this function returns, and a stop it
        // makes with its handle has to find the view here.
        s.m_lives[live->Handle()] = live;
    }
    live->Stream().Start(live, reconnect);
    Succeed();
    return live->Handle();
}

NET_DVR_API BOOL NET_DVR_StopRealPlay(LONG lRealHandle) {
    HikSdkState& s = HikSdkState::Instance();
    // TakeAndStop is handed the mutex, so it must not be held here. An unknown or already stopped
    // handle gives NET_DVR_ERR_HANDLE, also when the SDK is not initialized.
    return TakeAndStop(s.m_lock, s.m_lives, lRealHandle) ? Succeed() : Fail(NET_DVR_ERR_HANDLE);
}

// Opens the playback but does not start it, which leaves the caller time to set the callback. The
// order is this call, NET_DVR_SetPlayBackESCallBack, NET_DVR_PlayBackControl_V40 with
// NET_DVR_PLAYSTART, then NET_DVR_StopPlayBack.
NET_DVR_API LONG NET_DVR_PlayBackByTime_V40(LONG lUserID, const NET_DVR_VOD_PARA* pVodPara) {
    // Both size fields must match, 160 for the request and 72 for the block inside it, before any
    // other field is read.
    if (!pVodPara || pVodPara->dwSize != sizeof(NET_DVR_VOD_PARA) ||
        pVodPara->struIDInfo.dwSize != sizeof(NET_DVR_STREAM_INFO))
        return FailHandle(NET_DVR_ERR_PARAMETER);
    if (pVodPara->hWnd != 0) return FailHandle(NET_DVR_ERR_UNSUPPORTED);
    HikSdkState& s = HikSdkState::Instance();
    MediaStreamRequest request;
    std::shared_ptr<HikPlayback> playback;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        std::shared_ptr<DeviceSession> login = FindLogin(s, lUserID);
        if (!login) return -1;
        request = StreamRequest(s, *login, static_cast<LONG>(pVodPara->struIDInfo.dwChannel));
        playback = std::make_shared<HikPlayback>(s.m_nextHandle++);
    }
    request.playback = true;
    request.beginMs = LocalTimeToMs(pVodPara->struBeginTime);
    request.endMs = LocalTimeToMs(pVodPara->struEndTime);
    uint32_t result = playback->Stream().Open(request);
    if (result != WIRE_OK) return FailHandle(result);
    std::lock_guard<std::mutex> lock(s.m_lock);
    s.m_playbacks[playback->Handle()] = playback;
    Succeed();
    return playback->Handle();
}

namespace {
// Takes m_lock itself, so the caller must not hold it: std::mutex is not recursive. The returned
// shared_ptr keeps the playback alive even if another thread stops it meanwhile.
std::shared_ptr<HikPlayback> FindPlayback(LONG handle) {
    HikSdkState& s = HikSdkState::Instance();
    std::lock_guard<std::mutex> lock(s.m_lock);
    auto it = s.m_playbacks.find(handle);
    if (it == s.m_playbacks.end()) {
        t_lastError = NET_DVR_ERR_HANDLE;
        return nullptr;
    }
    return it->second;
}
}  // namespace

NET_DVR_API BOOL NET_DVR_SetPlayBackESCallBack(LONG lPlayHandle, PLAYESCALLBACK fPlayESCallBack, void* pUser) {
    std::shared_ptr<HikPlayback> playback = FindPlayback(lPlayHandle);
    if (!playback) return FALSE;
    playback->SetCallback(fPlayESCallBack, pUser);
    return Succeed();
}

NET_DVR_API BOOL NET_DVR_PlayBackControl_V40(LONG lPlayHandle, DWORD dwControlCode, LPVOID, DWORD, LPVOID,
                                             DWORD* lpOutLen) {
    std::shared_ptr<HikPlayback> playback = FindPlayback(lPlayHandle);
    if (!playback) return FALSE;
    using devicewire::MediaStream;
    switch (dwControlCode) {
    case NET_DVR_PLAYSTART:
        break;
    case NET_DVR_PLAYFAST:
    case NET_DVR_PLAYSLOW:
    case NET_DVR_PLAYNORMAL:
        playback->Stream().CommandPlaySpeed(dwControlCode == NET_DVR_PLAYFAST   ? MediaStream::SPEED_FASTER
                                            : dwControlCode == NET_DVR_PLAYSLOW ? MediaStream::SPEED_SLOWER
                                                                                : MediaStream::SPEED_NORMAL);
        if (lpOutLen) *lpOutLen = 0;
        return Succeed();
    default:
        return Fail(NET_DVR_ERR_UNSUPPORTED);
    }
    if (!playback->MarkStarted()) return Fail(NET_DVR_ERR_ORDER);
    ReconnectPolicy reconnect;
    {
        HikSdkState& s = HikSdkState::Instance();
        std::lock_guard<std::mutex> lock(s.m_lock);
        reconnect = s.m_reconnect;
    }
    playback->Stream().Start(playback, reconnect);
    if (lpOutLen) *lpOutLen = 0;
    return Succeed();
}

NET_DVR_API BOOL NET_DVR_StopPlayBack(LONG lPlayHandle) {
    HikSdkState& s = HikSdkState::Instance();
    // Also needed for a playback that was opened but never started, as it is in the table from the
    // moment it opens.
    return TakeAndStop(s.m_lock, s.m_playbacks, lPlayHandle) ? Succeed() : Fail(NET_DVR_ERR_HANDLE);
}
