#pragma once
// Umbrella header of our Win32 layer: base types, then each part that exists
// (windows, messages and timers; GDI; COM and OLE; the registry).
#include "wintypes.h"
#include "unknwn.h"
#if __has_include("winuser.h")
#include "winuser.h"
#endif
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif
#if __has_include("oleauto.h")
#include "oleauto.h"
#endif
#if __has_include("ole2.h")
#include "ole2.h"
#endif
#if __has_include("winreg.h")
#include "winreg.h"
#endif
