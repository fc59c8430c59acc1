// Per-frame cost of showing a 1920x1080 YV12 picture in a 1280x720 window
// through our Direct3D layer -- upload (lock, copy, unlock), StretchRect with
// linear filtering, Present -- against the ffmpeg CLI doing the same
// conversion and bilinear scaling of raw frames single-threaded. ffmpeg's
// per-frame cost is the slope between a short and a long run, so its start-up
// is not counted. Goal: at most 0.8x ffmpeg.
//
// The stretch itself (1920x1080 4:2:0 -> 1280x720 BGRX, bilinear) is also
// timed through libyuv (I420Scale + I420ToARGB) against libswscale as the
// device does it (scale the planes, then convert), to show whether libyuv
// would be the faster road on this machine.
//
// "-threads 1" alone leaves ffmpeg's scale filter running libswscale on one
// slice thread per core; "-filter_threads 1" makes the peer single-threaded
// like our device. The threaded figure is printed for information.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "HeadlessDesktop.h"
#include "TestSupport.h"
#include "d3d9.h"
#include "windows.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kOutWidth = 1280;
constexpr int kOutHeight = 720;
// Both run lengths below must stay multiples of this, because ffmpeg repeats the whole clip to
// reach them.
constexpr int kClipFrames = 10;
// Must stay below kLongRun, since the difference between the two is the divisor of the slope.
constexpr int kShortRun = 30;
constexpr int kLongRun = 150;
constexpr int kRepeats = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns the fastest wall time of kRepeats identical runs, start-up included, or -1 as soon as
// one run fails. The caller removes the start-up by subtracting two run lengths.
double FfmpegSeconds(const std::string& clip, int frames, bool singleThread) {
    // -stream_loop counts the extra passes after the first, hence the minus one: 30 frames of a
    // 10-frame clip give 2, and 150 give 14. The null output discards the converted frames, so no
    // file writing is measured.
    std::string command = std::string("ffmpeg -nostdin -v error -threads 1 ") +
                          (singleThread ? "-filter_threads 1 " : "") + "-stream_loop " +
                          std::to_string(frames / kClipFrames - 1) + " -f rawvideo -pix_fmt yuv420p -s 1920x1080 -i " +
                          clip + " -vf scale=1280:720:flags=bilinear -pix_fmt bgra -f null -";
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (testsupport::RunCommand(command) != 0) return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Milliseconds per picture of the faster of libswscale's and libyuv's
// stretch, best of kRepeats alternating batches.
struct StretchCosts {
    double swscaleMs = 0;
    double libyuvMs = 0;
};

// Converts the same picture over and over through both libraries, into shared output buffers. The
// picture must hold one whole 1920x1080 frame with its planes in the order Y, U, V, which is
// 3110400 bytes.
StretchCosts TimeStretchLibraries(const unsigned char* picture) {
    const size_t luma = kWidth * kHeight, outLuma = kOutWidth * kOutHeight;
    // A 4:2:0 picture takes one and a half bytes per pixel: 921600 luma bytes plus two chroma
    // planes of 230400 make 1382400. The RGB buffer takes four bytes per pixel.
    uint8_t* scaled = static_cast<uint8_t*>(av_malloc(outLuma * 3 / 2));
    uint8_t* rgb = static_cast<uint8_t*>(av_malloc(outLuma * 4));
    // Each chroma plane has half the width and half the height, so a quarter of the luma size: U
    // starts at byte 2073600 and V at 2592000.
    const uint8_t* source[3] = {picture, picture + luma, picture + luma + luma / 4};
    const int sourceStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* planes[3] = {scaled, scaled + outLuma, scaled + outLuma + outLuma / 4};
    const int strides[3] = {kOutWidth, kOutWidth / 2, kOutWidth / 2};
    uint8_t* rgbPlanes[1] = {rgb};
    const int rgbStrides[1] = {kOutWidth * 4};
    // This context only resizes and stays in 4:2:0; the next one only changes the pixel format at
    // the output size. Keeping the steps apart gives libswscale the same two passes as the libyuv
    // branch.
    SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kOutWidth, kOutHeight, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    SwsContext* converter = sws_getContext(kOutWidth, kOutHeight, AV_PIX_FMT_YUV420P, kOutWidth, kOutHeight,
                                           AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    StretchCosts best{1e9, 1e9};
    // Even rounds time libswscale and odd ones libyuv, so six rounds give each library three
    // batches, and a slow spell of the machine is less likely to hit just one of them.
    for (int repeat = 0; repeat < 2 * kRepeats; ++repeat) {
        const bool libyuvRound = repeat % 2 == 1;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLongRun; ++i) {
            if (libyuvRound) {
                libyuv::I420Scale(source[0], sourceStrides[0], source[1], sourceStrides[1], source[2], sourceStrides[2],
                                  kWidth, kHeight, planes[0], strides[0], planes[1], strides[1], planes[2], strides[2],
                                  kOutWidth, kOutHeight, libyuv::kFilterBilinear);
                // libyuv names ARGB after the little-endian word, so the bytes in memory run B, G,
                // R, A, the same colour order as the BGR0 that libswscale writes.
                libyuv::I420ToARGB(planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], rgb,
                                   rgbStrides[0], kOutWidth, kOutHeight);
            } else {
                sws_scale(scaler, source, sourceStrides, 0, kHeight, planes, strides);
                sws_scale(converter, planes, strides, 0, kOutHeight, rgbPlanes, rgbStrides);
            }
        }
        // A reference, so the minimum on the next line is stored straight into the result for this
        // round's library.
        double& slot = libyuvRound ? best.libyuvMs : best.swscaleMs;
        slot = std::min(slot, Seconds(start) * 1000.0 / kLongRun);
    }
    sws_freeContext(scaler);
    sws_freeContext(converter);
    av_free(scaled);
    av_free(rgb);
    return best;
}

}  // namespace

int main() {
    testsupport::TempDir dir;
    std::string clip = dir.File("clip.yuv");
    // The clip is raw planar video without headers, so frame k starts at byte k times the frame
    // size, which both ffmpeg's rawvideo input and the copy loop below depend on.
    if (testsupport::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                                std::to_string(kClipFrames) + " -pix_fmt yuv420p -f rawvideo " + clip) != 0) {
        std::fprintf(stderr, "bench_d3d: ffmpeg could not make the clip\n");
        return 1;
    }
    std::vector<unsigned char> frames = testsupport::ReadFileBytes(clip);
    const size_t frameBytes = kWidth * kHeight * 3 / 2;
    // Ten frames of 3110400 bytes must be there exactly; a shorter file would let the plane copies
    // read past the end of the buffer.
    if (frames.size() != frameBytes * kClipFrames) return 1;

    // Start-up cost is in both runs and cancels out. With 0.5 s for 30 frames and 1.7 s for 150,
    // the result is 1.2 s over 120 frames, or 10 ms per frame. A failed run gives -1.
    auto ffmpegMsPerFrame = [&](bool singleThread) {
        double shortRun = FfmpegSeconds(clip, kShortRun, singleThread);
        double longRun = FfmpegSeconds(clip, kLongRun, singleThread);
        return shortRun < 0 || longRun < 0 ? -1.0 : (longRun - shortRun) * 1000.0 / (kLongRun - kShortRun);
    };
    double ffmpegMs = ffmpegMsPerFrame(true);
    double ffmpegThreadedMs = ffmpegMsPerFrame(false);
    // Besides failed runs this catches a long run that was no slower than the short one, whose
    // slope could not serve as the divisor of the ratio.
    if (ffmpegMs <= 0 || ffmpegThreadedMs <= 0) {
        std::fprintf(stderr, "bench_d3d: ffmpeg failed\n");
        return 1;
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"QuilletBenchD3d";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, u"QuilletBenchD3d", u"bench_d3d", WS_POPUP | WS_VISIBLE, 0, 0, kOutWidth,
                                  kOutHeight, nullptr, nullptr, nullptr, nullptr);
    HeadlessDesktop::PumpMessages();
    RECT client = {};
    GetClientRect(window, &client);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // The back buffer's width and height stay zero, which in windowed Direct3D 9 means the size of
    // the window's client area, and the unknown format means that of the display. The window must
    // therefore have its final size before the device is created.
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    // The order matters: each call uses what the one before it produced, and the chain stops at
    // the first failure.
    if (!d3d ||
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters,
                          &device) != D3D_OK ||
        device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_YV12, D3DPOOL_DEFAULT, &surface, nullptr) !=
            D3D_OK ||
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer) != D3D_OK) {
        std::fprintf(stderr, "bench_d3d: no device\n");
        return 1;
    }

    // One frame as the renderer shows it: planes Y, V, U into the surface.
    // stageSeconds adds up upload, stretch and present of the last repeat.
    double stageSeconds[3] = {};
    // Returns false if the surface can't be locked or Present fails. The index wraps around the
    // clip, so frame 10 shows picture 0 again.
    auto showFrame = [&](int index) {
        const unsigned char* y = frames.data() + (index % kClipFrames) * frameBytes;
        const size_t n = kWidth * kHeight;
        auto start = std::chrono::steady_clock::now();
        D3DLOCKED_RECT locked;
        // With this flag a busy surface makes the lock fail at once instead of waiting, so a
        // measured run ends with an error rather than hiding the wait in the upload time.
        if (surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT) != D3D_OK) return false;
        auto* bits = static_cast<unsigned char*>(locked.pBits);
        std::memcpy(bits, y, n);
        // The file holds U before V while YV12 wants V first, so the second chroma plane is copied
        // ahead of the first. Swapping these two copies would exchange the colour differences.
        std::memcpy(bits + n, y + n + n / 4, n / 4);
        std::memcpy(bits + n + n / 4, y + n, n / 4);
        surface->UnlockRect();
        auto uploaded = std::chrono::steady_clock::now();
        device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR);
        auto stretched = std::chrono::steady_clock::now();
        bool presented = device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
        stageSeconds[0] += std::chrono::duration<double>(uploaded - start).count();
        stageSeconds[1] += std::chrono::duration<double>(stretched - uploaded).count();
        stageSeconds[2] += Seconds(stretched);
        return presented;
    };
    // The results are ignored here, and the stage times gathered are cleared before the first
    // measured repeat.
    for (int i = 0; i < kClipFrames; ++i)
        showFrame(i);  // warm up
    double best = 1e9;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        // Clearing per repeat leaves the stages of the last one only, while the total is the best
        // of all repeats, so the three stages need not add up to it.
        for (double& stage : stageSeconds)
            stage = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLongRun; ++i) {
            if (!showFrame(i)) {
                std::fprintf(stderr, "bench_d3d: a frame was not presented\n");
                return 1;
            }
        }
        best = std::min(best, Seconds(start));
    }
    double oursMs = best * 1000.0 / kLongRun;

    std::printf("bench_d3d: 1920x1080 YV12 -> %ldx%ld window, single thread\n", long(client.right),
                long(client.bottom));
    std::printf("  ours   (lock+copy+unlock, StretchRect, Present): %.3f ms/frame\n", oursMs);
    std::printf("    upload %.3f, StretchRect %.3f, Present %.3f ms/frame (last repeat)\n",
                stageSeconds[0] * 1000.0 / kLongRun, stageSeconds[1] * 1000.0 / kLongRun,
                stageSeconds[2] * 1000.0 / kLongRun);
    std::printf("  ffmpeg (rawvideo -> scale bilinear -> bgra):     %.3f ms/frame\n", ffmpegMs);
    std::printf("  ffmpeg with its default filter threads:          %.3f ms/frame (for information)\n",
                ffmpegThreadedMs);
    // The verdict uses the single-threaded ffmpeg figure and is only printed: the program still
    // returns 0 when it says OVER.
    std::printf("  ratio ours/ffmpeg: %.2f (goal <= 0.80) %s\n", oursMs / ffmpegMs,
                oursMs / ffmpegMs <= 0.8 ? "OK" : "OVER");

    // Only the first frame of the clip is used, and this runs after the device's own timing, so it
    // can't disturb those figures.
    const StretchCosts stretch = TimeStretchLibraries(frames.data());
    std::printf(
        "  stretch alone: libswscale %.3f ms, libyuv %.3f ms; ratio libyuv/libswscale %.2f (below 1 would make libyuv "
        "the faster road)\n",
        stretch.swscaleMs, stretch.libyuvMs, stretch.libyuvMs / stretch.swscaleMs);

    // Released in reverse order of creation, with the window destroyed last because the device
    // presents into it.
    backBuffer->Release();
    surface->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    return 0;
}
