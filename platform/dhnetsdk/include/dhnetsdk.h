#pragma once
// Our stand-in for the recorder SDK the Dahua adapter is written against,
// reached by ordinal only: the library exports one function,
// DhNetSdkProcByOrdinal, which hands out each operation's address by its
// number (DhNetSdkLoader.h fills a table of them). It speaks the simulator's
// wire protocol (tools/devsim) to the device over TCP.
//
// What is ours to choose, and how it is chosen here:
//  - Ordinals and their operations: the DH_ORDINAL_* list below; any other
//    number yields null. The function names are ours except the two the
//    adapter names (CLIENT_RealPlayEx, CLIENT_PlayBackByTimeEx).
//  - Handles are non-zero 32-bit numbers, never reused within a process; 0
//    reports a failure. The last error (ordinal 90) is per thread.
//  - Init/cleanup (ordinals 1 and 2) are counted; the last cleanup stops
//    every stream and ends every login. The disconnect callback of the
//    latest init is the one called.
//  - Structures keep the sizes and the offsets of the fields the adapter
//    fills; every other byte is reserved. A login output's size field must
//    hold its size (240). The connect time is 3000 ms, one attempt; there is
//    no reconnection: a dropped login calls the disconnect callback (on the
//    login's own thread) and its streams simply stop delivering.
//  - Channels are numbered from 0. The real-time stream type (rType) must be
//    0 (main stream); any window must be null: the stand-in never renders.
//  - Real-time and playback data: the recorder's frame container ("DHAV"
//    frames) holding the device's access units and its G.711 sound, from a
//    key frame on, in chunks of 4 bytes or more, data type 0 (DH_DATA_RAW).
//    A playback data callback's result is not examined.
//  - Playback progress counts access-unit bytes: the total of the range and
//    the bytes received so far, after each frame; a downloaded size of
//    0xFFFFFFFF (-1) follows the last data once the range is played out.
//  - Callbacks run on the stream's own thread; after a stop returns no
//    callback of that stream runs. A stop from inside a callback returns at
//    once and the stream's thread makes no further calls.
//  - Passwords are sent to the device once per login and never kept, logged
//    or shown.
#include "wintypes.h"

#define DHNETSDK_API extern "C" __attribute__((visibility("default")))

// Error numbers (ordinal 90); the same numbers as the device's replies.
#define DH_NOERROR 0
#define DH_ERR_PASSWORD 1
#define DH_ERR_NOT_LOGGED_IN 2
#define DH_ERR_CHANNEL 3
#define DH_ERR_NO_RECORD 4
#define DH_ERR_CONNECT 5
#define DH_ERR_NETWORK 6
#define DH_ERR_PARAMETER 7
#define DH_ERR_NOT_INIT 8
#define DH_ERR_REFUSED 9
#define DH_ERR_ORDER 10
#define DH_ERR_UNSUPPORTED 11
#define DH_ERR_PROTOCOL 12
#define DH_ERR_HANDLE 13

#define DH_DATA_RAW 0
#define DH_DOWNLOAD_DONE 0xFFFFFFFFu

enum enDhOrdinal {
    DH_ORDINAL_INIT = 1,
    DH_ORDINAL_CLEANUP = 2,
    DH_ORDINAL_LOGOUT = 6,
    DH_ORDINAL_STOP_PLAYBACK = 26,
    DH_ORDINAL_FAST_PLAYBACK = 27,
    DH_ORDINAL_SLOW_PLAYBACK = 28,
    DH_ORDINAL_NORMAL_PLAYBACK = 29,
    DH_ORDINAL_SET_REALDATA_CALLBACK = 81,
    DH_ORDINAL_REALPLAY_EX = 88,
    DH_ORDINAL_STOP_REALPLAY = 89,
    DH_ORDINAL_LAST_ERROR = 90,
    DH_ORDINAL_PLAYBACK_BY_TIME_EX = 92,
    DH_ORDINAL_LOGIN = 1142,
};

struct NET_IN_LOGIN_INFO {
    DWORD dwSize;         // 0: 212
    char szIP[64];        // 4: dotted IPv4 address, zero-terminated
    int nPort;            // 68
    char szUserName[64];  // 72
    char szPassword[64];  // 136
    int nLoginMode;       // 200: 0 TCP (the only one)
    BYTE byReserved[8];
};

struct NET_OUT_LOGIN_INFO {
    DWORD dwSize;             // 0: 240
    char szSerialNumber[48];  // 4
    int nChannelCount;        // 52
    int nError;               // 56: the error number of a failed login
    BYTE byReserved[180];
};

struct NET_TIME {
    DWORD dwYear;   // full year
    DWORD dwMonth;  // 1-12
    DWORD dwDay;
    DWORD dwHour;
    DWORD dwMinute;
    DWORD dwSecond;
};

typedef void(CALLBACK* fDisConnect)(LONG lLoginID, char* pchDVRIP, LONG nDVRPort, void* dwUser);
typedef void(CALLBACK* fRealDataCallBackEx)(LONG lRealHandle, DWORD dwDataType, BYTE* pBuffer, DWORD dwBufSize,
                                            LONG param, void* dwUser);
typedef void(CALLBACK* fDownLoadPosCallBack)(LONG lPlayHandle, DWORD dwTotalSize, DWORD dwDownLoadSize, void* dwUser);
typedef int(CALLBACK* fDataCallBack)(LONG lRealHandle, DWORD dwDataType, BYTE* pBuffer, DWORD dwBufSize, void* dwUser);

// The operations' types, by ordinal.
typedef BOOL (*DhInitFn)(fDisConnect cbDisConnect, void* dwUser);  // 1
typedef void (*DhCleanupFn)(void);                                 // 2
typedef BOOL (*DhLogoutFn)(LONG lLoginID);                         // 6
typedef BOOL (*DhStopPlayBackFn)(LONG lPlayHandle);                // 26
// A playback's speed: twice as fast (16x at most), half as fast (1/16x at
// least), or back to 1x; the device sends at that rate.
typedef BOOL (*DhPlayBackSpeedFn)(LONG lPlayHandle);  // 27 fast, 28 slow, 29 normal
typedef BOOL (*DhSetRealDataCallBackFn)(LONG lRealHandle, fRealDataCallBackEx cbRealData, void* dwUser,
                                        DWORD dwFlag);                                // 81
typedef LONG (*DhRealPlayExFn)(LONG lLoginID, int nChannelID, HWND hWnd, int rType);  // 88
typedef BOOL (*DhStopRealPlayFn)(LONG lRealHandle);                                   // 89
typedef DWORD (*DhGetLastErrorFn)(void);                                              // 90
typedef LONG (*DhPlayBackByTimeExFn)(LONG lLoginID, int nChannelID, NET_TIME* lpStartTime, NET_TIME* lpStopTime,
                                     HWND hWnd, fDownLoadPosCallBack cbDownLoadPos, void* dwPosUser,
                                     fDataCallBack fDownLoadDataCallBack, void* dwDataUser);  // 92
typedef LONG (*DhLoginFn)(NET_IN_LOGIN_INFO* pstInParam, NET_OUT_LOGIN_INFO* pstOutParam);    // 1142

// The one export: the address of the operation with this ordinal, or null.
DHNETSDK_API void* DhNetSdkProcByOrdinal(unsigned ordinal);

#include <cstddef>
static_assert(sizeof(NET_IN_LOGIN_INFO) == 212, "login input is 212 bytes");
static_assert(offsetof(NET_IN_LOGIN_INFO, szIP) == 4, "address at 4");
static_assert(offsetof(NET_IN_LOGIN_INFO, nPort) == 68, "port at 68");
static_assert(offsetof(NET_IN_LOGIN_INFO, szUserName) == 72, "user name at 72");
static_assert(offsetof(NET_IN_LOGIN_INFO, szPassword) == 136, "password at 136");
static_assert(offsetof(NET_IN_LOGIN_INFO, nLoginMode) == 200, "login mode at 200");
static_assert(sizeof(NET_OUT_LOGIN_INFO) == 240, "login output is 240 bytes");
static_assert(sizeof(NET_TIME) == 24, "a time is 24 bytes");
