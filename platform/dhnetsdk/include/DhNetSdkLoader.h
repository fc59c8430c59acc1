#pragma once
// Binds the dhnetsdk stand-in's operations by ordinal, the only way the
// library offers them. Fill one table per user, on any thread:
//
//   DhNetSdkFunctions sdk;
//   if (DhNetSdkLoad(sdk) != 0) { /* library without these ordinals */ }
//   sdk.Init(&OnDisconnect, nullptr);
#include "dhnetsdk.h"

struct DhNetSdkFunctions {
    DhInitFn Init = nullptr;                                 // 1
    DhCleanupFn Cleanup = nullptr;                           // 2
    DhLogoutFn Logout = nullptr;                             // 6
    DhStopPlayBackFn StopPlayBack = nullptr;                 // 26
    DhPlayBackSpeedFn FastPlayBack = nullptr;                // 27
    DhPlayBackSpeedFn SlowPlayBack = nullptr;                // 28
    DhPlayBackSpeedFn NormalPlayBack = nullptr;              // 29
    DhSetRealDataCallBackFn SetRealDataCallBack = nullptr;   // 81
    DhRealPlayExFn CLIENT_RealPlayEx = nullptr;              // 88
    DhStopRealPlayFn StopRealPlay = nullptr;                 // 89
    DhGetLastErrorFn GetLastError = nullptr;                 // 90
    DhPlayBackByTimeExFn CLIENT_PlayBackByTimeEx = nullptr;  // 92
    DhLoginFn Login = nullptr;                               // 1142
};

namespace dhnetsdk_detail {
template <typename Fn>
bool Bind(Fn& fn, unsigned ordinal) {
    fn = reinterpret_cast<Fn>(DhNetSdkProcByOrdinal(ordinal));
    return fn != nullptr;
}
}  // namespace dhnetsdk_detail

// 0 when every operation was found, -1 otherwise.
inline int DhNetSdkLoad(DhNetSdkFunctions& f) {
    using dhnetsdk_detail::Bind;
    bool ok = Bind(f.Init, DH_ORDINAL_INIT);
    ok &= Bind(f.Cleanup, DH_ORDINAL_CLEANUP);
    ok &= Bind(f.Logout, DH_ORDINAL_LOGOUT);
    ok &= Bind(f.StopPlayBack, DH_ORDINAL_STOP_PLAYBACK);
    ok &= Bind(f.FastPlayBack, DH_ORDINAL_FAST_PLAYBACK);
    ok &= Bind(f.SlowPlayBack, DH_ORDINAL_SLOW_PLAYBACK);
    ok &= Bind(f.NormalPlayBack, DH_ORDINAL_NORMAL_PLAYBACK);
    ok &= Bind(f.SetRealDataCallBack, DH_ORDINAL_SET_REALDATA_CALLBACK);
    ok &= Bind(f.CLIENT_RealPlayEx, DH_ORDINAL_REALPLAY_EX);
    ok &= Bind(f.StopRealPlay, DH_ORDINAL_STOP_REALPLAY);
    ok &= Bind(f.GetLastError, DH_ORDINAL_LAST_ERROR);
    ok &= Bind(f.CLIENT_PlayBackByTimeEx, DH_ORDINAL_PLAYBACK_BY_TIME_EX);
    ok &= Bind(f.Login, DH_ORDINAL_LOGIN);
    return ok ? 0 : -1;
}
