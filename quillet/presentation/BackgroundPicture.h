#pragma once
// One background picture, read from a PNG file through GDI+ into a DIB
// section of the same size: a picture with alpha becomes 32-bit premultiplied
// ARGB (drawn with AlphaBlend), any other keeps its depth (and palette) and
// is drawn with StretchBlt. An opaque picture is kept resampled at the size
// it was last painted at (and its file's picture let go), so that repainting
// the same picture at the same size, as every view of a wall does at each
// change of its state, costs one copy instead of a decode and a resampling.
// Owned by QuilletWnd; on the user-interface thread.
#include <string>

#include <windows.h>

class BackgroundPicture {
public:
    BackgroundPicture() = default;
    BackgroundPicture(const BackgroundPicture&) = delete;
    BackgroundPicture& operator=(const BackgroundPicture&) = delete;
    ~BackgroundPicture() { Release(); }

    // The picture of the file at path stretched over the whole of rect
    // (aspect not kept), read and resampled only when the path or the size
    // differ from the last paint's; false when the file is missing or cannot
    // be decoded (nothing is held then).
    bool Paint(HDC hdc, const RECT& rect, const std::u16string& path);
    // Lets go of every picture held.
    void Release();

private:
    // Releases the current picture and loads path; false when the file is
    // missing or cannot be decoded.
    bool Load(const std::u16string& path);
    // The loaded picture stretched over the whole of rect.
    void Draw(HDC hdc, const RECT& rect) const;
    // Resamples the loaded opaque picture into m_scaled at width x height
    // and lets the loaded one go; false (nothing changed) when the bitmap
    // cannot be made.
    bool KeepScaled(HDC hdc, int width, int height);
    void ReleaseLoaded();

    std::u16string m_path;  // of the picture loaded or kept scaled
    HBITMAP m_bitmap = nullptr;  // the file's picture, while loaded
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    HBITMAP m_scaled = nullptr;  // the opaque picture at the last size painted
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
};
