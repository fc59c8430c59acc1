#pragma once
// Writes a picture to a file whose extension picks the format: ".png" (libpng),
// ".jpg"/".jpeg" (libjpeg, quality 90) or ".bmp" (24-bit, bottom-up), any
// case. The bytes go to a temporary name in the same folder first and are
// renamed onto the final name only once complete and synced, so a failure
// never leaves a partial file under that name. Any thread; no state.
#include <string>

#include "RgbPicture.h"

enCaptureResult WritePictureFile(const std::string& path, const RgbPicture& picture);
