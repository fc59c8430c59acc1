#pragma once
// One background picture, read from a PNG file through GDI+ into a DIB
// section of the same size: a picture with alpha becomes 32-bit premultiplied
// ARGB (drawn with AlphaBlend), any other keeps its depth (and palette) and
// is drawn with StretchBlt. An opaque picture is resampled once per size for
// every view of the process (ScaledPictureCache) and held at the size this
// view last painted it, its file's picture let go: repainting it, as every
// view of a wall does at each change of its state, costs one copy instead of
// a decode and a resampling. Owned by QuilletWnd; on the user-interface
// thread.
#include <memory>
#include <string>

#include <windows.h>

#include "ScaledPictureCache.h"

class BackgroundPicture {
public:
    BackgroundPicture() = default;
    BackgroundPicture(const BackgroundPicture&) = delete;
    BackgroundPicture& operator=(const BackgroundPicture&) = delete;
    ~BackgroundPicture() { Release(); }

    // The picture of the file at path stretched over the whole of rect
    // (aspect not kept); false when the file is missing or cannot be decoded
    // (nothing is held then).
    bool Paint(HDC hdc, const RECT& rect, const std::u16string& path);
    // Lets go of every picture held.
    void Release();

private:
    // Releases the current picture and loads path; false when the file is
    // missing or cannot be decoded.
    bool Load(const std::u16string& path);
    // The loaded picture stretched over the whole of rect.
    void Draw(HDC hdc, const RECT& rect) const;
    // The loaded opaque picture resampled at width x height; null when the
    // bitmap cannot be made.
    std::shared_ptr<const ScaledPicture> Resample(int width, int height) const;
    void ReleaseLoaded();

    std::u16string m_path;       // of the picture loaded or held scaled
    HBITMAP m_bitmap = nullptr;  // the file's picture, while loaded
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    std::shared_ptr<const ScaledPicture> m_scaled;  // the opaque picture at the last size painted
};
