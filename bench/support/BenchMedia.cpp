/*
 * Makes the shared clip with two shell commands run in turn, an encode to raw H.264 and a remux of
 * that result into MP4, and skips both when the two files already have content.
 */
#include "BenchMedia.h"

#include "BenchCommon.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

bool MakeBusyClip1080p(const std::string& h264, const std::string& mp4) {
    if (FileExists(h264) && FileExists(mp4)) return true;
    std::printf("generating %s and %s (once per build folder)\n", h264.c_str(), mp4.c_str());
    std::fflush(stdout);
    // Written under a .part name and renamed only on success, so that an interrupted encode does
    // not pass FileExists on the next run.
    const std::string encode =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=25,noise=alls=12:allf=t -t 30 -c:v libx264 "
        "-preset veryfast -bf 0 -b:v 4M -maxrate 4M -bufsize 8M -g 50 -pix_fmt yuv420p "
        "-f h264 '" +
        h264 + ".part' && mv '" + h264 + ".part' '" + h264 + "'";
    const std::string remux = "ffmpeg -nostdin -hide_banner -loglevel error -y -r 25 -i '" + h264 + "' -c copy '" +
                              mp4 + ".part.mp4' && mv '" + mp4 + ".part.mp4' '" + mp4 + "'";
    return std::system(encode.c_str()) == 0 && std::system(remux.c_str()) == 0;
}

}  // namespace bench
