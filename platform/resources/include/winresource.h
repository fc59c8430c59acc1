#pragma once
// Module resources of our Win32 layer. A shared library (or the program)
// carries its own resource table, built at build time from files in the
// source tree (CMake: quillet_add_resources). Resources are found by numeric
// id and type in the module given by its handle (the address the module is
// mapped at; null for the main program).
//
// String resources are kept one per id (not in blocks of 16); read them with
// LoadStringW/LoadStringA.
#include "wintypes.h"

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
#endif
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#endif

#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x0000
#define LR_CREATEDIBSECTION 0x2000
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000

extern "C" {
// type: a MAKEINTRESOURCE number or a type name such as u"REGISTRY"
// (compared without regard to case).
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The data stays valid while the module is loaded; nothing to free.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// Bitmap resources: a .bmp file (stored as a packed DIB, 1/4/8/24/32 bpp) or
// a .png file. LoadBitmapW gives a 32 bpp compatible bitmap; LoadImageW with
// LR_CREATEDIBSECTION a DIB section of the resource's own depth (1 and 4 bpp
// become 8 bpp) and orientation; cx/cy other than 0 stretch it.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// Copies string id (NUL-terminated, truncated to size - 1 characters) and
// returns its length; 0 when it is missing. size 0: *(LPCWSTR*)buffer gets a
// read-only pointer to the string, which is not NUL-terminated.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
}  // extern "C"
