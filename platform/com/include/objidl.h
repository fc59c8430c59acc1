#pragma once
// Storage, data-transfer and persistence interfaces the OLE control
// interfaces name. Streams are declared whole; the interfaces nothing here
// calls (storages, monikers, enumerators of advise data and formats) are
// declared by name only.
#include "objbase.h"

// The low half comes first, so the halves line up with QuadPart only on a little-endian machine:
// 0x140000000 reads as HighPart 1 and LowPart 0x40000000.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : public IUnknown {
    // Can succeed with fewer bytes than asked for, as at the end of the stream, so take the length
    // from *read and not from the HRESULT.
    STDMETHOD(Read)(void* buffer, ULONG size, ULONG* read) = 0;
    STDMETHOD(Write)(const void* buffer, ULONG size, ULONG* written) = 0;
};
struct IStream : public ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    STDMETHOD(SetSize)(ULARGE_INTEGER size) = 0;
    STDMETHOD(CopyTo)(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    STDMETHOD(Commit)(DWORD flags) = 0;
    STDMETHOD(Revert)() = 0;
    STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
    STDMETHOD(Stat)(STATSTG* stat, DWORD flags) = 0;
    STDMETHOD(Clone)(IStream** copy) = 0;
};
typedef IStream* LPSTREAM;

struct IStorage : public IUnknown {};
struct IMoniker : public IUnknown {};
struct IBindCtx : public IUnknown {};
struct IEnumSTATDATA : public IUnknown {};
struct IEnumFORMATETC : public IUnknown {};
struct IAdviseSink : public IUnknown {};
typedef IStorage* LPSTORAGE;
typedef IMoniker* LPMONIKER;
typedef IAdviseSink* LPADVISESINK;

typedef WORD CLIPFORMAT;
struct DVTARGETDEVICE {
    DWORD tdSize;
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    // The first byte of a variable-length tail. The name offsets count from the start of the
    // structure and tdSize covers all of it, so sizeof does not give the real size to copy.
    BYTE tdData[1];
};
// Here tymed is a mask of acceptable media, whereas in STGMEDIUM it names the one in use. A lindex
// of -1 means the whole content.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
typedef FORMATETC* LPFORMATETC;
// tymed selects the union member. When pUnkForRelease is null, the receiver frees the medium in
// the way its kind requires; otherwise the provider controls its lifetime and the receiver must
// call Release on that pointer.
struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HMETAFILEPICT hMetaFilePict;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};
typedef STGMEDIUM* LPSTGMEDIUM;

struct IDataObject : public IUnknown {
    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) = 0;
    STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) = 0;
    STDMETHOD(QueryGetData)(FORMATETC* format) = 0;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* format, FORMATETC* canonical) = 0;
    // With release TRUE, a successful call hands the medium to the object; with FALSE, the caller
    // still has to free it.
    STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** formats) = 0;
    STDMETHOD(DAdvise)(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    STDMETHOD(DUnadvise)(DWORD connection) = 0;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** advises) = 0;
};

struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* clsid) = 0;
};
struct IPersistStream : public IPersist {
    // S_OK means changed and S_FALSE unchanged; both are success codes, so SUCCEEDED cannot tell
    // them apart.
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(IStream* stream) = 0;
    STDMETHOD(Save)(IStream* stream, BOOL clearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) = 0;
};
// InitNew or Load comes first, and only once. After Save the object must not write to its storage
// until SaveCompleted, and after HandsOffStorage it holds none until SaveCompleted supplies one.
struct IPersistStorage : public IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(InitNew)(IStorage* storage) = 0;
    STDMETHOD(Load)(IStorage* storage) = 0;
    STDMETHOD(Save)(IStorage* storage, BOOL sameAsLoad) = 0;
    STDMETHOD(SaveCompleted)(IStorage* storage) = 0;
    STDMETHOD(HandsOffStorage)() = 0;
};

inline constexpr IID IID_ISequentialStream = {
    0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
inline constexpr IID IID_IStream = {0x0000000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IStorage = {0x0000000B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMoniker = {0x0000000F, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IAdviseSink = {0x0000010F, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistStream = {0x00000109, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistStorage = {0x0000010A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
