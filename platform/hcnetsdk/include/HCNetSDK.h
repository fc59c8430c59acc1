#pragma once
// Our stand-in for the recorder SDK the Hik adapter is written against. It
// speaks the simulator's wire protocol (tools/devsim) to the device over TCP.
//
// What is ours to choose, and how it is chosen here:
//  - Structures keep the sizes and the offsets of the fields the adapter
//    fills or reads; every other byte is reserved and must be zero. Window
//    slots are 32 bits wide (they sit at 4-byte offsets) and must be 0: the
//    stand-in never renders.
//  - Handles (user ids, preview and playback handles) are small numbers >= 0,
//    never reused within a process; -1 reports a failure.
//  - NET_DVR_GetLastError is per thread: the error of this thread's last
//    failed call (the NET_DVR_ERR_* numbers below, 0 after a success).
//  - NET_DVR_Init / NET_DVR_Cleanup are counted: the last Cleanup stops every
//    stream and ends every login, so several users in one process coexist.
//  - Channels: the device's digital channels are numbered from the first
//    digital channel number the login reports (byStartDChan).
//  - Connect time: each connection attempt, and the wait for each reply, is
//    bounded by the connect wait time; a connection is tried that many times.
//  - Reconnection (on by default, 30 s): a live or playback stream whose
//    connection drops is opened again after the interval, for as long as it
//    is not stopped; a live view restarts with a new system header, a
//    playback goes on after the last frame delivered.
//  - Live view delivers NET_DVR_SYSHEAD (a 40-byte NET_DVR_MEDIA_HEADER) once,
//    then NET_DVR_STREAMDATA: an MPEG program stream, one pack per access
//    unit, cut into chunks of 4 bytes or more; each pack begins a chunk.
//  - Playback by time delivers, on the elementary-stream callback, a packet
//    of type NET_DVR_PACKET_HEADER whose buffer is a NET_DVR_MEDIA_HEADER
//    (wVideoFormat at byte 10), then one packet per access unit (Annex B)
//    and, between them by time, one per packet of the recording's G.711
//    sound, each with the local date and time it was recorded. NET_DVR_PlayBackControl_V40
//    supports play-start and the speed commands: fast and slow double or
//    halve the device's sending rate (16x and 1/16x at most), normal goes
//    back to 1x; they may come before the play-start.
//  - Callbacks run on the stream's own thread; after a stop call returns no
//    callback of that stream runs. A stop from inside a callback returns at
//    once and the stream's thread makes no further calls.
//  - Passwords are sent to the device once per login and never kept,
//    logged or shown.
#include "wintypes.h"

#ifdef __cplusplus
#define NET_DVR_EXTERN extern "C"
#else
#define NET_DVR_EXTERN extern
#endif
#define NET_DVR_API NET_DVR_EXTERN __attribute__((visibility("default")))

// Error numbers (NET_DVR_GetLastError).
#define NET_DVR_NOERROR 0
#define NET_DVR_ERR_PASSWORD 1       // unknown user or wrong password
#define NET_DVR_ERR_NOT_LOGGED_IN 2  // bad user id, or the login expired on the device
#define NET_DVR_ERR_CHANNEL 3        // no such channel
#define NET_DVR_ERR_NO_RECORD 4      // nothing recorded in the range
#define NET_DVR_ERR_CONNECT 5        // the device could not be reached in time
#define NET_DVR_ERR_NETWORK 6        // sending or receiving failed
#define NET_DVR_ERR_PARAMETER 7      // bad argument or structure size
#define NET_DVR_ERR_NOT_INIT 8       // NET_DVR_Init not called
#define NET_DVR_ERR_REFUSED 9        // the device refuses logins for now
#define NET_DVR_ERR_ORDER 10         // call out of order (e.g. playback already started)
#define NET_DVR_ERR_UNSUPPORTED 11   // command or option not supported
#define NET_DVR_ERR_PROTOCOL 12      // the device answered something malformed
#define NET_DVR_ERR_HANDLE 13        // bad preview or playback handle

// Real-data callback data types.
#define NET_DVR_SYSHEAD 1
#define NET_DVR_STREAMDATA 2

// Elementary-stream packet types. NET_DVR_PACKET_AUDIO carries G.711 at
// 8 kHz mono: A-law, or mu-law when dwFlag has NET_DVR_PACKET_FLAG_MULAW.
// Types above it are private data, never sent by the stand-in.
#define NET_DVR_PACKET_HEADER 0
#define NET_DVR_PACKET_KEY_FRAME 1
#define NET_DVR_PACKET_FRAME 2
#define NET_DVR_PACKET_AUDIO 10
#define NET_DVR_PACKET_FLAG_MULAW 2

// NET_DVR_MEDIA_HEADER.wVideoFormat values.
#define NET_DVR_VIDEO_H264 1
#define NET_DVR_VIDEO_H265 5

// NET_DVR_PlayBackControl_V40 commands.
#define NET_DVR_PLAYSTART 1
#define NET_DVR_PLAYFAST 5
#define NET_DVR_PLAYSLOW 6
#define NET_DVR_PLAYNORMAL 7

#define NET_DVR_DEV_ADDRESS_LEN 129
#define NET_DVR_LOGIN_USERNAME_LEN 64
#define NET_DVR_LOGIN_PASSWD_LEN 64
#define NET_DVR_SERIALNO_LEN 48

struct NET_DVR_USER_LOGIN_INFO {
    char sDeviceAddress[NET_DVR_DEV_ADDRESS_LEN];  // 0: dotted IPv4 address, zero-terminated
    BYTE byRes1;
    WORD wPort;                                  // 130
    char sUserName[NET_DVR_LOGIN_USERNAME_LEN];  // 132
    char sPassword[NET_DVR_LOGIN_PASSWD_LEN];    // 196
    BYTE byRes2[8];
    BOOL bUseAsynLogin;  // 268: must be 0 (logins are synchronous)
    BYTE byRes3[128];
};
typedef NET_DVR_USER_LOGIN_INFO* LPNET_DVR_USER_LOGIN_INFO;

struct NET_DVR_DEVICEINFO_V40 {
    BYTE sSerialNumber[NET_DVR_SERIALNO_LEN];  // 0
    BYTE byAnalogChanNum;                      // 48: always 0
    BYTE byDigitalChanNum;                     // 49: number of digital channels (at most 255)
    BYTE byRes1[16];
    BYTE byStartDChan;  // 66: first digital channel number
    BYTE byRes2[277];
};
typedef NET_DVR_DEVICEINFO_V40* LPNET_DVR_DEVICEINFO_V40;

struct NET_DVR_PREVIEWINFO {
    LONG lChannel;       // 0
    DWORD dwStreamType;  // 4: 0 main stream (the only one)
    DWORD dwLinkMode;    // 8: 0 TCP (the only one)
    DWORD hPlayWnd;      // 12: window slot, must be 0
    DWORD bBlocked;      // 16: any value; the call always waits for the device's answer
    BYTE byRes[260];
};
typedef NET_DVR_PREVIEWINFO* LPNET_DVR_PREVIEWINFO;

struct NET_DVR_TIME {
    DWORD dwYear;   // full year
    DWORD dwMonth;  // 1-12
    DWORD dwDay;
    DWORD dwHour;
    DWORD dwMinute;
    DWORD dwSecond;  // carries over by the mktime rules (60 is the next minute)
};

struct NET_DVR_STREAM_INFO {
    DWORD dwSize;     // 72
    BYTE byID[32];    // unused, zero
    DWORD dwChannel;  // channel number
    BYTE byRes[32];
};

struct NET_DVR_VOD_PARA {
    DWORD dwSize;                    // 0: 160
    NET_DVR_STREAM_INFO struIDInfo;  // 4 (its channel at 40)
    NET_DVR_TIME struBeginTime;      // 76
    NET_DVR_TIME struEndTime;        // 100: the range is [begin, end)
    DWORD hWnd;                      // 124: window slot, must be 0
    BYTE byRes[32];
};
typedef NET_DVR_VOD_PARA* LPNET_DVR_VOD_PARA;

// The stream description of a live view's NET_DVR_SYSHEAD and of a
// playback's NET_DVR_PACKET_HEADER packet.
struct NET_DVR_MEDIA_HEADER {
    BYTE byTag[4];       // 0: 'Q' 'M' 'H' '1'
    WORD wVersion;       // 4: 1
    WORD wSystemFormat;  // 6: 1 elementary stream (playback), 2 program stream (live)
    WORD wRes1;          // 8
    WORD wVideoFormat;   // 10: NET_DVR_VIDEO_H264 or NET_DVR_VIDEO_H265
    WORD wWidth;         // 12
    WORD wHeight;        // 14
    DWORD dwFrameRate;   // 16
    BYTE byRes[20];
};

struct NET_DVR_PACKET_INFO_EX {
    WORD wWidth;
    WORD wHeight;
    DWORD dwTimeStamp;      // ms since the epoch, low 32 bits
    DWORD dwTimeStampHigh;  // and high 32 bits
    DWORD dwYear;           // local date and time the frame was recorded
    DWORD dwMonth;
    DWORD dwDay;
    DWORD dwHour;
    DWORD dwMinute;
    DWORD dwSecond;
    DWORD dwMillisecond;
    DWORD dwFrameNum;    // counts the frames of the playback from 0
    DWORD dwFrameRate;   // frames per second of the recording
    DWORD dwFlag;        // bit 0: key frame; NET_DVR_PACKET_FLAG_MULAW on sound
    DWORD dwPacketType;  // NET_DVR_PACKET_*
    DWORD dwPacketSize;
    BYTE* pPacketBuffer;  // valid during the callback only
    BYTE byRes[64];
};

typedef void(CALLBACK* REALDATACALLBACK)(LONG lRealHandle, DWORD dwDataType, BYTE* pBuffer, DWORD dwBufSize,
                                         void* pUser);
typedef void(CALLBACK* PLAYESCALLBACK)(LONG lPlayHandle, NET_DVR_PACKET_INFO_EX* pstruPackInfo, void* pUser);

NET_DVR_API BOOL NET_DVR_Init(void);
NET_DVR_API BOOL NET_DVR_Cleanup(void);
NET_DVR_API BOOL NET_DVR_SetConnectTime(DWORD dwWaitTime, DWORD dwTryTimes);
NET_DVR_API BOOL NET_DVR_SetReconnect(DWORD dwInterval, BOOL bEnableRecon);
NET_DVR_API DWORD NET_DVR_GetLastError(void);
NET_DVR_API LONG NET_DVR_Login_V40(LPNET_DVR_USER_LOGIN_INFO pLoginInfo, LPNET_DVR_DEVICEINFO_V40 lpDeviceInfo);
NET_DVR_API BOOL NET_DVR_Logout(LONG lUserID);
NET_DVR_API LONG NET_DVR_RealPlay_V40(LONG lUserID, LPNET_DVR_PREVIEWINFO lpPreviewInfo,
                                      REALDATACALLBACK fRealDataCallBack, void* pUser);
NET_DVR_API BOOL NET_DVR_StopRealPlay(LONG lRealHandle);
NET_DVR_API LONG NET_DVR_PlayBackByTime_V40(LONG lUserID, const NET_DVR_VOD_PARA* pVodPara);
NET_DVR_API BOOL NET_DVR_SetPlayBackESCallBack(LONG lPlayHandle, PLAYESCALLBACK fPlayESCallBack, void* pUser);
NET_DVR_API BOOL NET_DVR_PlayBackControl_V40(LONG lPlayHandle, DWORD dwControlCode, LPVOID lpInBuffer, DWORD dwInLen,
                                             LPVOID lpOutBuffer, DWORD* lpOutLen);
NET_DVR_API BOOL NET_DVR_StopPlayBack(LONG lPlayHandle);

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(NET_DVR_USER_LOGIN_INFO) == 400, "login information is 400 bytes");
static_assert(offsetof(NET_DVR_USER_LOGIN_INFO, wPort) == 130, "port at 130");
static_assert(offsetof(NET_DVR_USER_LOGIN_INFO, sUserName) == 132, "user name at 132");
static_assert(offsetof(NET_DVR_USER_LOGIN_INFO, sPassword) == 196, "password at 196");
static_assert(offsetof(NET_DVR_USER_LOGIN_INFO, bUseAsynLogin) == 268, "asynchronous switch at 268");
static_assert(sizeof(NET_DVR_DEVICEINFO_V40) == 344, "device information is 344 bytes");
static_assert(offsetof(NET_DVR_DEVICEINFO_V40, byStartDChan) == 66, "first digital channel at 66");
static_assert(sizeof(NET_DVR_PREVIEWINFO) == 280, "preview information is 280 bytes");
static_assert(offsetof(NET_DVR_PREVIEWINFO, bBlocked) == 16, "blocked at 16");
static_assert(offsetof(NET_DVR_PREVIEWINFO, hPlayWnd) == 12, "window at 12");
static_assert(sizeof(NET_DVR_STREAM_INFO) == 72, "stream-id block is 72 bytes");
static_assert(sizeof(NET_DVR_VOD_PARA) == 160, "playback request is 160 bytes");
static_assert(offsetof(NET_DVR_VOD_PARA, struIDInfo) + offsetof(NET_DVR_STREAM_INFO, dwChannel) == 40,
              "stream channel at 40");
static_assert(offsetof(NET_DVR_VOD_PARA, struBeginTime) == 76, "begin time at 76");
static_assert(offsetof(NET_DVR_VOD_PARA, struEndTime) == 100, "end time at 100");
static_assert(offsetof(NET_DVR_VOD_PARA, hWnd) == 124, "window at 124");
static_assert(sizeof(NET_DVR_MEDIA_HEADER) == 40, "media header is 40 bytes");
static_assert(offsetof(NET_DVR_MEDIA_HEADER, wVideoFormat) == 10, "video format at 10");
#endif
