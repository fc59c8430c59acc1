#include "PictureFile.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <vector>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

enum enPictureFormat { FormatUnknown, FormatPng, FormatJpeg, FormatBmp };

enPictureFormat FormatOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FormatUnknown;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (ext == "png") return FormatPng;
    if (ext == "jpg" || ext == "jpeg") return FormatJpeg;
    if (ext == "bmp") return FormatBmp;
    return FormatUnknown;
}

enCaptureResult ErrorOfErrno(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT ? CaptureDiskFull : CaptureWriteFailed;
}

// One row as R, G, B bytes.
void RowToRgb(const RgbPicture& picture, int row, uint8_t* rgb) {
    const uint8_t* in = picture.bgrx.data() + static_cast<size_t>(row) * picture.stride;
    for (int x = 0; x < picture.width; ++x) {
        rgb[3 * x] = in[4 * x + 2];
        rgb[3 * x + 1] = in[4 * x + 1];
        rgb[3 * x + 2] = in[4 * x];
    }
}

bool WritePng(FILE* file, const RgbPicture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGR;
    std::vector<uint8_t> bgr(static_cast<size_t>(picture.width) * 3 * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.bgrx.data() + static_cast<size_t>(y) * picture.stride;
        uint8_t* out = bgr.data() + static_cast<size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return png_image_write_to_stdio(&image, file, 0, bgr.data(), picture.width * 3, nullptr) != 0;
}

struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1); }

bool WriteJpeg(FILE* file, const RgbPicture& picture) {
    jpeg_compress_struct info;
    JpegErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        RowToRgb(picture, static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteBmp(FILE* file, const RgbPicture& picture) {
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutLe(header, 54 + pixelBytes, 4);  // file size
    PutLe(header, 0, 4);
    PutLe(header, 54, 4);  // offset of the pixels
    PutLe(header, 40, 4);  // BITMAPINFOHEADER
    PutLe(header, static_cast<uint32_t>(picture.width), 4);
    PutLe(header, static_cast<uint32_t>(picture.height), 4);  // positive: bottom-up
    PutLe(header, 1, 2);
    PutLe(header, 24, 2);
    PutLe(header, 0, 4);  // BI_RGB
    PutLe(header, pixelBytes, 4);
    PutLe(header, 2835, 4);  // 72 dpi
    PutLe(header, 2835, 4);
    PutLe(header, 0, 4);
    PutLe(header, 0, 4);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* in = picture.bgrx.data() + static_cast<size_t>(y) * picture.stride;
        for (int x = 0; x < picture.width; ++x)
            std::memcpy(&row[3 * static_cast<size_t>(x)], in + 4 * x, 3);
        if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
    }
    return true;
}

bool Encode(enPictureFormat format, FILE* file, const RgbPicture& picture) {
    switch (format) {
    case FormatPng:
        return WritePng(file, picture);
    case FormatJpeg:
        return WriteJpeg(file, picture);
    case FormatBmp:
        return WriteBmp(file, picture);
    default:
        return false;
    }
}

}  // namespace

enCaptureResult WritePictureFile(const std::string& path, const RgbPicture& picture) {
    const enPictureFormat format = FormatOf(path);
    if (format == FormatUnknown) return CaptureUnknownExtension;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return CaptureNotWritable;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return CaptureWriteFailed;
    }
    errno = 0;
    bool written = Encode(format, file, picture);
    // A full disk may show only when the buffered bytes go out.
    written = std::fflush(file) == 0 && written;
    int error = errno;
    if (written && fsync(fileno(file)) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return ErrorOfErrno(error);
    }
    // mkstemp makes the file readable by its owner only; a picture is as
    // readable as any other file the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        unlink(temporary.c_str());
        return error == ENOSPC ? CaptureDiskFull : CaptureNotWritable;
    }
    return CaptureWritten;
}
