#pragma once
// Message crackers: signed client coordinates out of a mouse message's lParam.
#include "wintypes.h"

#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
