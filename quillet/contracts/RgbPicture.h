#pragma once
// A picture as the renderer shows it, read back at its decoded size (rows of
// B, G, R, X bytes, top-down), and the outcomes of writing one to a file.
#include <cstdint>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<uint8_t> bgrx;
};

enum enCaptureResult {
    CaptureWritten = 0,
    CaptureNoPicture,         // nothing decoded yet
    CaptureUnknownExtension,  // not .png, .jpg, .jpeg or .bmp
    CaptureNotWritable,       // the folder is missing or refuses the file
    CaptureDiskFull,          // no space left, or over a file-size or quota limit
    CaptureWriteFailed,       // any other failure of the encoder or the disk
};
