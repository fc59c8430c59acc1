/*
 * Declares the interface through which a container asks which safety options a control supports
 * for one interface id, then switches the options chosen by mask on or off.
 */
#pragma once
// Safe-for-scripting negotiation between a container and a control.
#include "ocidl.h"

#define INTERFACESAFE_FOR_UNTRUSTED_CALLER 0x00000001
#define INTERFACESAFE_FOR_UNTRUSTED_DATA 0x00000002
struct IObjectSafety : public IUnknown {
    STDMETHOD(GetInterfaceSafetyOptions)(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
    STDMETHOD(SetInterfaceSafetyOptions)(REFIID riid, DWORD mask, DWORD enabled) = 0;
};
inline constexpr IID IID_IObjectSafety = {0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
