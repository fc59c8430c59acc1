#pragma once
// Ids of the playback bar's bitmaps in the control module's resources.
#define IDB_SLIDER_REST 204
#define IDB_SLIDER_PLAYED 205
#define IDB_SLIDER_THUMB 207
#define IDB_PLAY 208
#define IDB_PAUSE 209
#define IDB_RETRY 210
