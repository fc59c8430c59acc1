#pragma once
// One background picture, read from a PNG file through GDI+ into a DIB
// section of the same size: a picture with alpha becomes 32-bit premultiplied
// ARGB (drawn with AlphaBlend), any other keeps its depth (and palette) and
// is drawn with StretchBlt. Owned by QuilletWnd; on the user-interface thread.
#include <windows.h>

class BackgroundPicture {
public:
    BackgroundPicture() = default;
    BackgroundPicture(const BackgroundPicture&) = delete;
    BackgroundPicture& operator=(const BackgroundPicture&) = delete;
    ~BackgroundPicture() { Release(); }

    // Releases the current picture and loads path; false when the file is
    // missing or cannot be decoded (nothing is held then).
    bool Load(LPCWSTR path);
    void Release();
    bool IsLoaded() const { return m_bitmap != nullptr; }
    // The whole picture stretched over the whole of rect (aspect not kept).
    void Draw(HDC hdc, const RECT& rect) const;

private:
    HBITMAP m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
};
