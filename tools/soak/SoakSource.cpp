#include "SoakSource.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "DevsimFixture.h"

namespace {

using testsupport::ChildProcess;

class FileSource : public SoakSource {
public:
    const char* Name() const override { return "file"; }
    // With 25 frames a second and -g 25, a key frame comes at least once a second, so a seek
    // target is never far from one.
    bool Prepare() override {
        m_clip = testsupport::CachedClip("soak-8s.mp4",
                                         "-f lavfi -i testsrc2=size=320x240:rate=25 -t 8 -c:v libx264 "
                                         "-g 25 -bf 0 -pix_fmt yuv420p");
        return !m_clip.empty();
    }
    std::map<std::string, std::string> Parameters() const override { return {{"url", m_clip}}; }
    // Must match the -t 8 above. SoakRun::Cycle draws seek targets from 0 to this minus 1500, here
    // 0 to 6500, so a nonzero length must not be below 1500.
    int SeekableMs() const override { return 8000; }

private:
    std::string m_clip;
};

class RtspSource : public SoakSource {
public:
    explicit RtspSource(const std::string& folder) : m_server("h264", folder + "/rtsp-server.log") {}
    const char* Name() const override { return "rtsp"; }
    bool Prepare() override { return m_server.WaitReady(); }
    std::map<std::string, std::string> Parameters() const override { return {{"url", m_server.Url()}}; }
    int SeekableMs() const override { return 0; }
    int ServerPort() const override { return m_server.Port(); }

private:
    testsupport::RtspTestServer m_server;
};

class RtmpSource : public SoakSource {
public:
    explicit RtmpSource(const std::string& folder) : m_folder(folder + "/rtmp"), m_server(MakeFolder(m_folder)) {}
    const char* Name() const override { return "rtmp"; }
    bool Prepare() override {
        const std::string clip = testsupport::CachedClip(
            "soak-rtmp-4s.flv",
            "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -f flv");
        if (clip.empty() || !m_server.WaitReady()) return false;
        m_publisher = std::make_unique<ChildProcess>(
            std::vector<std::string>{"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
                                     clip, "-c", "copy", "-f", "flv", m_server.Url("cam")},
            m_folder + "/publisher.log");
        // The stream exists once the publisher has connected and sent its header.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return m_publisher->Running();
    }
    std::map<std::string, std::string> Parameters() const override { return {{"url", m_server.Url("cam")}}; }
    int SeekableMs() const override { return 0; }
    int ServerPort() const override {
        const std::string url = m_server.Url("cam");
        const size_t colon = url.find(':', url.find("//"));
        return std::stoi(url.substr(colon + 1));
    }

private:
    static const std::string& MakeFolder(const std::string& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }
    // Order matters: m_server is built from m_folder, and the publisher, declared last, is
    // destroyed before the server it feeds.
    std::string m_folder;
    testsupport::NginxRtmpServer m_server;
    std::unique_ptr<ChildProcess> m_publisher;
};

// A device adapter ("devtype" hik or dahua) against the recorder
// simulator: live view, or playback of a minute of its recording.
class DeviceSource : public SoakSource {
public:
    DeviceSource(const std::string& folder, const char* name, const char* devType, bool playback)
        : m_folder(folder), m_name(name), m_devType(devType), m_playback(playback) {}
    const char* Name() const override { return m_name; }
    bool Prepare() override {
        const std::string clip = testsupport::CachedClip(
            "soak-device-4s.mp4",
            "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
        if (clip.empty()) return false;
        m_simulator = devsimtest::StartSimulator({clip}, m_folder + "/" + m_name + "-simulator.log");
        return m_simulator.process && m_simulator.process->Running();
    }
    std::map<std::string, std::string> Parameters() const override {
        std::map<std::string, std::string> params{{"devtype", m_devType},
                                                  {"devaddress", "127.0.0.1"},
                                                  {"devport", std::to_string(m_simulator.port)},
                                                  {"username", devsimtest::kUser},
                                                  {"password", devsimtest::kPassword},
                                                  {"channel", "1"}};
        if (m_playback) {
            params["begintime"] = "2024-05-01 10:00:00";
            params["endtime"] = "2024-05-01 10:01:00";
        }
        return params;
    }
    bool DevicePlayback() const override { return m_playback; }
    bool DeviceLive() const override { return !m_playback; }
    int SeekableMs() const override { return m_playback ? 60000 : 0; }
    int ServerPort() const override { return m_simulator.port; }
    bool ReconnectsItself() const override { return m_devType != std::string("dahua"); }

private:
    std::string m_folder;
    // Only the pointers are kept, so callers must pass strings that outlive the source; Create
    // passes literals.
    const char* m_name;
    const char* m_devType;
    bool m_playback;
    devsimtest::SimulatorProcess m_simulator;
};

}  // namespace

const std::vector<std::string>& SoakSource::LandedModes() {
    // Each name here needs a matching branch in Create, which returns null otherwise.
    static const std::vector<std::string> names{"file",         "rtsp",       "rtmp",          "hik-live",
                                                "hik-playback", "dahua-live", "dahua-playback"};
    return names;
}

const std::vector<std::string>& SoakSource::LiveModes() {
    static const std::vector<std::string> names{"rtsp", "rtmp", "hik-live", "dahua-live"};
    return names;
}

std::unique_ptr<SoakSource> SoakSource::Create(const std::string& name, const std::string& folder) {
    if (name == "file") return std::make_unique<FileSource>();
    if (name == "rtsp") return std::make_unique<RtspSource>(folder);
    if (name == "rtmp") return std::make_unique<RtmpSource>(folder);
    if (name == "hik-live") return std::make_unique<DeviceSource>(folder, "hik-live", "hik", false);
    if (name == "hik-playback") return std::make_unique<DeviceSource>(folder, "hik-playback", "hik", true);
    if (name == "dahua-live") return std::make_unique<DeviceSource>(folder, "dahua-live", "dahua", false);
    if (name == "dahua-playback") return std::make_unique<DeviceSource>(folder, "dahua-playback", "dahua", true);
    return nullptr;
}
