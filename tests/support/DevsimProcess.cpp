#include "DevsimProcess.h"

#include <chrono>
#include <thread>

#include "devicewire/LocalTime.h"
#include "devicewire/WireSocket.h"

namespace testsupport {

DevsimProcess::DevsimProcess(const DevsimOptions& options)
    : m_options(options), m_port(FreeLoopbackPort()), m_dir(std::make_unique<TempDir>()) {
    std::vector<std::string> argv = {QUILLET_BINARY_DIR "/bin/devsim",           "--listen",
                                     "127.0.0.1:" + std::to_string(m_port),      "--account",
                                     options.user + ":" + options.password,      "--first-digital-channel",
                                     std::to_string(options.firstDigitalChannel)};
    if (!options.sendLog.empty()) argv.insert(argv.end(), {"--send-log", options.sendLog});
    for (const DevsimChannel& channel : options.channels)
        argv.insert(argv.end(), {"--channel", channel.file + "@" + channel.recordedAt});
    m_process = std::make_unique<ChildProcess>(argv, m_dir->File("devsim.log"));
    WaitForTcpPort(m_port, 20000);
}

// The child goes first, because its log file lies in the directory that m_dir owns.
DevsimProcess::~DevsimProcess() { m_process.reset(); }

bool DevsimProcess::Control(const std::string& verb) const { return DevsimControl(m_port, verb); }

bool DevsimControl(int port, const std::string& verb) {
    devicewire::WireWriter request;
    request.Text(verb);
    devicewire::WireMessage reply;
    if (devicewire::WireExchange("127.0.0.1", port, devicewire::WIRE_CONTROL_REQUEST, request, reply, 5000) != 0)
        return false;
    devicewire::WireReader r(reply.payload);
    // The type is tested first, so a status word is read from a control reply alone.
    return reply.type == devicewire::WIRE_CONTROL_REPLY && r.U32() == devicewire::WIRE_OK;
}

std::string DevsimProcess::Log() const {
    std::vector<unsigned char> bytes = ReadFileBytes(m_dir->File("devsim.log"));
    return std::string(bytes.begin(), bytes.end());
}

int64_t LocalMs(int year, int month, int day, int hour, int minute, int second) {
    return devicewire::LocalTimeToMs(year, month, day, hour, minute, second);
}

}  // namespace testsupport
