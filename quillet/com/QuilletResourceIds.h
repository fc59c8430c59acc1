#pragma once
// Resource ids of libquillet.so besides the playback bar's bitmaps.
#define IDS_PROJNAME 100
#define IDR_QUILLET 101
#define IDB_QUILLETCTRL 106
#define IDR_QUILLETCTRL 107
#define IDD_QUILLETCTRL 108
