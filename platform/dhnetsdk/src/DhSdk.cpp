// The operations behind the ordinals and the SDK's tables of logins and
// streams. Every operation may be called from any thread: m_lock guards the
// tables and the disconnect callback; no call into a stream or a login
// (Open, Stop, Logout) is made under it.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "DhStreams.h"
#include "devicewire/DeviceSession.h"
#include "devicewire/HandleTables.h"
#include "devicewire/LocalTime.h"
#include "dhnetsdk.h"

using namespace devicewire;

namespace {

// Fail, FailHandle and Succeed write it, and DhGetLastError returns it. A thread that has not yet
// called an operation reads DH_NOERROR.
thread_local DWORD t_lastError = DH_NOERROR;

// Returns FALSE so that an operation can record its error and leave in one statement.
// StreamRequestFor uses it too, with FALSE turning into false.
BOOL Fail(DWORD error) {
    t_lastError = error;
    return FALSE;
}
// The same for operations that return a handle, where 0 is the failure value.
LONG FailHandle(DWORD error) {
    t_lastError = error;
    return 0;
}
// Clears the error, so that an older failure is not read after a call that succeeded.
BOOL Succeed() {
    t_lastError = DH_NOERROR;
    return TRUE;
}

using DhTables = HandleTables<DhLiveStream, DhPlayback>;

// m_lock guards everything below and the tables of the base.
struct DhSdkState : DhTables {
    // Built at the first call; C++ guarantees a single construction even when several threads
    // arrive at once.
    static DhSdkState& Instance() {
        static DhSdkState state;
        return state;
    }
    std::mutex m_lock;
    // DhInit raises it and DhCleanup lowers it. At 0, logins and new streams are refused with
    // DH_ERR_NOT_INIT.
    int m_initCount = 0;
    fDisConnect m_disconnect = nullptr;
    void* m_disconnectUser = nullptr;
    // Logins, live streams and playbacks all draw from this counter, so one number never names two
    // of them. It starts at 1 to keep 0 free for failure. A stream the device refuses still uses
    // up its number, while a failed login takes none.
    LONG m_nextHandle = 1;
};

// Under the lock: the stream request for a login's channel, false (with the
// error set) when there is no such login.
bool StreamRequestFor(DhSdkState& s, LONG loginId, int channel, MediaStreamRequest& request) {
    if (s.m_initCount == 0) return Fail(DH_ERR_NOT_INIT);
    auto it = s.m_logins.find(loginId);
    if (it == s.m_logins.end()) return Fail(DH_ERR_NOT_LOGGED_IN);
    // The request carries what Open needs, so the caller can release the lock before it turns to
    // the device.
    request.address = it->second->Address();
    request.token = it->second->Token();
    request.channelIndex = channel;
    return true;
}

// Opens the stream, files it under its handle and starts it; the handle, or
// 0 with the error set when the device refuses the stream.
template <typename Stream>
LONG OpenAndStart(DhSdkState& s, std::map<LONG, std::shared_ptr<Stream>>& table, const std::shared_ptr<Stream>& stream,
                  const MediaStreamRequest& request) {
    uint32_t result = stream->Stream().Open(request);
    // A refused stream never enters the table, so its handle stays unknown to later calls. The
    // wire result is stored as it is, since both sides use the same error numbers.
    if (result != WIRE_OK) return FailHandle(result);
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        table[stream->Handle()] = stream;
    }
    // Start comes after filing: a callback can arrive as soon as the thread runs, and one that
    // stops its own handle must find it in the table. The shared pointer passed along keeps the
    // stream alive for its thread once the table has let go of it.
    stream->Stream().Start(stream, ReconnectPolicy());
    Succeed();
    return stream->Handle();
}

// Copies the callback and its user pointer under the lock and calls it after the release, so the
// callback may enter the SDK again without blocking on m_lock, which is not recursive. The host is
// taken by value because the callback wants a writable char*.
void CallDisconnect(LONG loginId, std::string host, int port) {
    DhSdkState& s = DhSdkState::Instance();
    fDisConnect callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        callback = s.m_disconnect;
        user = s.m_disconnectUser;
    }
    if (callback) callback(loginId, &host[0], port, user);
}

// A further init replaces the callback even with null, and logins that are already open report to
// the new one from then on.
BOOL DhInit(fDisConnect cbDisConnect, void* dwUser) {
    DhSdkState& s = DhSdkState::Instance();
    std::lock_guard<std::mutex> lock(s.m_lock);
    ++s.m_initCount;
    s.m_disconnect = cbDisConnect;
    s.m_disconnectUser = dwUser;
    return Succeed();
}

// Moves the tables into a local object under the lock and closes them after its release. Stopping
// a stream has to wait for a running callback, and that callback may itself be waiting for m_lock.
void DhCleanup() {
    DhSdkState& s = DhSdkState::Instance();
    DhTables closing;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        // After two inits the first cleanup lowers the count from 2 to 1 and returns; the second
        // reaches 0 and goes on. A call at 0 changes nothing, so the count cannot become negative.
        if (s.m_initCount == 0 || --s.m_initCount > 0) return;
        closing.TakeAllFrom(s);
        s.m_disconnect = nullptr;
        s.m_disconnectUser = nullptr;
    }
    closing.CloseAll();
}

// Sizes, login mode and init are checked before the device is contacted, and a failure there
// leaves the output structure untouched.
LONG DhLogin(NET_IN_LOGIN_INFO* in, NET_OUT_LOGIN_INFO* out) {
    if (!in || !out || in->dwSize != sizeof(NET_IN_LOGIN_INFO) || out->dwSize != sizeof(NET_OUT_LOGIN_INFO))
        return FailHandle(DH_ERR_PARAMETER);
    if (in->nLoginMode != 0) return FailHandle(DH_ERR_UNSUPPORTED);
    DhSdkState& s = DhSdkState::Instance();
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (s.m_initCount == 0) return FailHandle(DH_ERR_NOT_INIT);
    }
    DeviceAddress address;
    address.host = FieldText(in->szIP, sizeof(in->szIP));
    address.port = in->nPort;
    auto login = std::make_shared<DeviceSession>();
    uint32_t result = login->Login(address, FieldText(in->szUserName, sizeof(in->szUserName)),
                                   FieldText(in->szPassword, sizeof(in->szPassword)));
    // Clears everything behind dwSize, so that a failed login leaves no stale serial number or
    // channel count beside nError.
    std::memset(reinterpret_cast<uint8_t*>(out) + sizeof(out->dwSize), 0, sizeof(*out) - sizeof(out->dwSize));
    out->nError = static_cast<int>(result);
    if (result != WIRE_OK) return FailHandle(result);
    // Copies the 11 characters without a terminator; the clearing above has already put a zero
    // behind them.
    std::memcpy(out->szSerialNumber, "DEVSIM-0001", 11);
    out->nChannelCount = login->ChannelCount();
    LONG id;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        id = s.m_nextHandle++;
        s.m_logins[id] = login;
    }
    // The watch starts once the login is filed, so a disconnect reported at once carries a handle
    // already in the table. The lambda copies the id and the address and holds no reference to the
    // session.
    login->WatchForDisconnect([id, address] { CallDisconnect(id, address.host, address.port); });
    Succeed();
    return id;
}

// The init count is not checked: the last cleanup has ended every login, so a call after it gets
// DH_ERR_NOT_LOGGED_IN, not DH_ERR_NOT_INIT.
BOOL DhLogout(LONG loginId) {
    DhSdkState& s = DhSdkState::Instance();
    std::shared_ptr<DeviceSession> login = TakeLocked(s.m_lock, s.m_logins, loginId);
    if (!login) return Fail(DH_ERR_NOT_LOGGED_IN);
    login->Logout();
    return Succeed();
}

LONG DhRealPlayEx(LONG loginId, int channel, HWND hWnd, int rType) {
    if (hWnd != nullptr || rType != 0) return FailHandle(DH_ERR_UNSUPPORTED);
    DhSdkState& s = DhSdkState::Instance();
    MediaStreamRequest request;
    std::shared_ptr<DhLiveStream> live;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (!StreamRequestFor(s, loginId, channel, request)) return 0;
        // The handle is drawn under the same lock as the login lookup, because m_nextHandle is
        // shared by all operations.
        live = std::make_shared<DhLiveStream>(s.m_nextHandle++);
    }
    return OpenAndStart(s, s.m_lives, live, request);
}

BOOL DhSetRealDataCallBack(LONG realHandle, fRealDataCallBackEx callback, void* user, DWORD flag) {
    // Setting a callback needs a non-zero flag. A null callback passes with any flag and removes
    // the current one, after which frames are dropped.
    if (flag == 0 && callback) return Fail(DH_ERR_PARAMETER);
    DhSdkState& s = DhSdkState::Instance();
    std::shared_ptr<DhLiveStream> live;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        auto it = s.m_lives.find(realHandle);
        if (it != s.m_lives.end()) live = it->second;
    }
    if (!live) return Fail(DH_ERR_HANDLE);
    // The local reference keeps the stream alive here even if another thread stops it meanwhile.
    // SetCallback takes the stream's own lock, so m_lock is released first.
    live->SetCallback(callback, user);
    return Succeed();
}

BOOL DhStopRealPlay(LONG realHandle) {
    DhSdkState& s = DhSdkState::Instance();
    return TakeAndStop(s.m_lock, s.m_lives, realHandle) ? Succeed() : Fail(DH_ERR_HANDLE);
}

// Reading does not clear the error, and DhCleanup leaves it as it was.
DWORD DhGetLastError() { return t_lastError; }

// Either callback may be null, as DhPlayback tests each before use. Both go to the constructor, so
// they are in place before the stream's thread starts.
LONG DhPlayBackByTimeEx(LONG loginId, int channel, NET_TIME* begin, NET_TIME* end, HWND hWnd,
                        fDownLoadPosCallBack progress, void* progressUser, fDataCallBack data, void* dataUser) {
    if (!begin || !end) return FailHandle(DH_ERR_PARAMETER);
    if (hWnd != nullptr) return FailHandle(DH_ERR_UNSUPPORTED);
    DhSdkState& s = DhSdkState::Instance();
    MediaStreamRequest request;
    std::shared_ptr<DhPlayback> playback;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (!StreamRequestFor(s, loginId, channel, request)) return 0;
        playback = std::make_shared<DhPlayback>(s.m_nextHandle++, progress, progressUser, data, dataUser);
    }
    request.playback = true;
    request.beginMs = LocalTimeToMs(*begin);
    request.endMs = LocalTimeToMs(*end);
    return OpenAndStart(s, s.m_playbacks, playback, request);
}

// Searches the playbacks only: the handle of a live stream yields DH_ERR_HANDLE here.
BOOL DhStopPlayBack(LONG playHandle) {
    DhSdkState& s = DhSdkState::Instance();
    return TakeAndStop(s.m_lock, s.m_playbacks, playHandle) ? Succeed() : Fail(DH_ERR_HANDLE);
}

BOOL CommandSpeed(LONG playHandle, devicewire::MediaStream::enSpeedCommand command) {
    DhSdkState& s = DhSdkState::Instance();
    std::shared_ptr<DhPlayback> playback;
    {
        std::lock_guard<std::mutex> lock(s.m_lock);
        auto it = s.m_playbacks.find(playHandle);
        if (it != s.m_playbacks.end()) playback = it->second;
    }
    if (!playback) return Fail(DH_ERR_HANDLE);
    playback->Stream().CommandPlaySpeed(command);
    return Succeed();
}

BOOL DhFastPlayBack(LONG playHandle) { return CommandSpeed(playHandle, devicewire::MediaStream::SPEED_FASTER); }
BOOL DhSlowPlayBack(LONG playHandle) { return CommandSpeed(playHandle, devicewire::MediaStream::SPEED_SLOWER); }
BOOL DhNormalPlayBack(LONG playHandle) { return CommandSpeed(playHandle, devicewire::MediaStream::SPEED_NORMAL); }

}  // namespace

DHNETSDK_API void* DhNetSdkProcByOrdinal(unsigned ordinal) {
    switch (ordinal) {
    case DH_ORDINAL_INIT:
        return reinterpret_cast<void*>(static_cast<DhInitFn>(&DhInit));
    case DH_ORDINAL_CLEANUP:
        return reinterpret_cast<void*>(static_cast<DhCleanupFn>(&DhCleanup));
    case DH_ORDINAL_LOGOUT:
        return reinterpret_cast<void*>(static_cast<DhLogoutFn>(&DhLogout));
    case DH_ORDINAL_STOP_PLAYBACK:
        return reinterpret_cast<void*>(static_cast<DhStopPlayBackFn>(&DhStopPlayBack));
    case DH_ORDINAL_FAST_PLAYBACK:
        return reinterpret_cast<void*>(static_cast<DhPlayBackSpeedFn>(&DhFastPlayBack));
    case DH_ORDINAL_SLOW_PLAYBACK:
        return reinterpret_cast<void*>(static_cast<DhPlayBackSpeedFn>(&DhSlowPlayBack));
    case DH_ORDINAL_NORMAL_PLAYBACK:
        return reinterpret_cast<void*>(static_cast<DhPlayBackSpeedFn>(&DhNormalPlayBack));
    case DH_ORDINAL_SET_REALDATA_CALLBACK:
        return reinterpret_cast<void*>(static_cast<DhSetRealDataCallBackFn>(&DhSetRealDataCallBack));
    case DH_ORDINAL_REALPLAY_EX:
        return reinterpret_cast<void*>(static_cast<DhRealPlayExFn>(&DhRealPlayEx));
    case DH_ORDINAL_STOP_REALPLAY:
        return reinterpret_cast<void*>(static_cast<DhStopRealPlayFn>(&DhStopRealPlay));
    case DH_ORDINAL_LAST_ERROR:
        return reinterpret_cast<void*>(static_cast<DhGetLastErrorFn>(&DhGetLastError));
    case DH_ORDINAL_PLAYBACK_BY_TIME_EX:
        return reinterpret_cast<void*>(static_cast<DhPlayBackByTimeExFn>(&DhPlayBackByTimeEx));
    case DH_ORDINAL_LOGIN:
        return reinterpret_cast<void*>(static_cast<DhLoginFn>(&DhLogin));
    default:
        return nullptr;
    }
}
