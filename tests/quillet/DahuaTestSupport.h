#pragma once
// The recorder the Dahua tests talk to: a simulator on a free loopback port
// (stopped by PID) with three channels, recorded from 2024-05-01 10:00:00
// local time and played in a loop: "channel" 1 a red H.264 picture, 2 a
// blue H.265 picture (both 160x120, 25 fps), 3 H.264 noise at about
// 700 KB/s for the tests that fill the stream client's buffer.
#include <map>
#include <memory>
#include <string>

#include "DevsimFixture.h"
#include "TestSupport.h"

namespace dahuatest {

enum enTestChannel { CHANNEL_RED_H264 = 1, CHANNEL_BLUE_H265 = 2, CHANNEL_NOISE_H264 = 3 };

inline std::string RedH264Clip() {
    return testsupport::CachedClip("dahua_red_h264.mp4",
                                   "-f lavfi -i color=c=red:s=160x120:r=25:d=4 -pix_fmt yuv420p -c:v libx264 -bf 0 "
                                   "-g 25");
}

inline std::string BlueH265Clip() {
    return testsupport::CachedClip("dahua_blue_h265.mp4",
                                   "-f lavfi -i color=c=blue:s=160x120:r=25:d=4 -pix_fmt yuv420p -c:v libx265 "
                                   "-x265-params log-level=error:bframes=0:keyint=25:min-keyint=25");
}

inline std::string NoiseH264Clip() {
    return testsupport::CachedClip("dahua_noise_h264.mp4",
                                   "-f lavfi -i testsrc=size=320x240:rate=25,noise=alls=80:allf=t -t 4 "
                                   "-pix_fmt yuv420p -c:v libx264 -bf 0 -g 25 -crf 20");
}

// One simulator per test program, started on first use.
class Recorder {
public:
    static Recorder& Get() {
        static Recorder recorder;
        return recorder;
    }
    int Port() const { return m_simulator.port; }
    bool Running() { return m_simulator.process && m_simulator.process->Running(); }
    void Signal(int signo) { m_simulator.process->Signal(signo); }
    // The simulator's output so far.
    std::string Log() const {
        std::vector<unsigned char> bytes = testsupport::ReadFileBytes(m_dir.File("devsim.log"));
        return std::string(bytes.begin(), bytes.end());
    }

private:
    Recorder()
        : m_simulator(
              devsimtest::StartSimulator({RedH264Clip(), BlueH265Clip(), NoiseH264Clip()}, m_dir.File("devsim.log"))) {}
    testsupport::TempDir m_dir;
    devsimtest::SimulatorProcess m_simulator;
};

// The parameters of a run against the recorder (times as "begintime" and
// "endtime" take them); every key can be replaced afterwards.
inline std::map<std::string, std::string> DeviceParameters(int channel, const std::string& begin = "",
                                                           const std::string& end = "") {
    std::map<std::string, std::string> params{{"devtype", "dahua"},
                                              {"devaddress", "127.0.0.1"},
                                              {"devport", std::to_string(Recorder::Get().Port())},
                                              {"username", devsimtest::kUser},
                                              {"password", devsimtest::kPassword},
                                              {"channel", std::to_string(channel)}};
    if (!begin.empty()) params["begintime"] = begin;
    if (!end.empty()) params["endtime"] = end;
    return params;
}

}  // namespace dahuatest
