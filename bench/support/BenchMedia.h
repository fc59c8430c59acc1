#pragma once
// Inputs the benchmarks share, generated once per build folder with the
// ffmpeg program.
#include <string>

namespace bench {

// A 30 s 1080p25 H.264 clip (moving pattern with temporal noise at about
// 4 Mbit/s, like a busy camera; a key frame every 2 s, no B-frames) as an
// elementary stream at h264 and the same packets in MP4 at mp4. False when
// ffmpeg failed.
bool MakeBusyClip1080p(const std::string& h264, const std::string& mp4);

// A clip of `size` ("WxH") at 25 fps for `seconds`: a moving pattern with
// temporal noise, like a busy camera, encoded with `codecArgs` (without
// B-frames, say), a key frame every 2 s. Encoded once per build folder;
// false when ffmpeg failed.
bool MakeBusyClip(const std::string& path, const std::string& size, int seconds, const std::string& codecArgs);

}  // namespace bench
