#include "DeviceSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "Diagnostics.h"
#include "RecordingCursor.h"
#include "ScheduleScale.h"
#include "devicewire/LocalTime.h"

using namespace devicewire;

namespace {

// Pacing uses the steady clock, so setting the system time neither stalls a stream nor makes it
// rush.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Compares without an early exit, so the time taken tells nothing about
// where a guessed password first differs.
bool SameSecret(const std::string& a, const std::string& b) {
    // The length difference has to count by itself: missing bytes are read as zero, so a string
    // and the same string with a trailing zero byte would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

// Polls with a zero timeout, so it neither blocks nor consumes data. A peer that has shut down
// just its sending side also counts as gone.
bool PeerGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// "YYYY-MM-DD HH:MM:SS" of a local time in ms since the epoch.
std::string LocalText(int64_t ms) {
    std::tm tm{};
    int millis = 0;
    MsToLocalTime(ms, tm, millis);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

void SendResult(WireSocket& socket, uint16_t type, uint32_t result) {
    WireWriter w;
    w.U32(result);
    socket.Send(type, w);
}

}  // namespace

int DeviceSimulator::Listen() {
    // The log is opened before the socket, so an unwritable path fails before the port is taken.
    // Mode "w" empties a log left by an earlier run.
    if (!m_config.sendLogPath.empty()) {
        m_sendLog = std::fopen(m_config.sendLogPath.c_str(), "w");
        if (!m_sendLog) {
            LogError("DeviceSimulator::Listen() cannot write ", m_config.sendLogPath);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_config.port));
    // Takes numeric IPv4 addresses only; a host name such as localhost makes Listen fail.
    if (::inet_pton(AF_INET, m_config.host.c_str(), &addr.sin_addr) != 1) return -1;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted simulator bind its port while connections of the previous run are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_listenFd, 64) != 0) {
        LogError("DeviceSimulator::Listen() cannot listen on ", m_config.host, ":", m_config.port);
        return -1;
    }
    LogInfo("DeviceSimulator::Listen() listening on ", m_config.host, ":", m_config.port);
    return 0;
}

// Does not return. The detached threads keep using this object, so it has to outlive them.
void DeviceSimulator::Serve() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or interrupted: wait a little instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::thread(&DeviceSimulator::HandleConnection, this, fd).detach();
    }
}

// The flags take effect where they are read: refusal at the next login, a hidden frame rate at the
// next stream opened, and a stall in streams already running, at their next frame. A drop is a
// single action and leaves no state behind.
int DeviceSimulator::Control(const std::string& verb, int exceptFd) {
    if (verb == kControlRefuseLogins) {
        m_refuseLogins = true;
    } else if (verb == kControlAcceptLogins) {
        m_refuseLogins = false;
    } else if (verb == kControlStall) {
        m_stalled = true;
    } else if (verb == kControlResume) {
        m_stalled = false;
    } else if (verb == kControlHideFrameRate) {
        m_hideFrameRate = true;
    } else if (verb == kControlShowFrameRate) {
        m_hideFrameRate = false;
    } else if (verb == kControlDrop) {
        // The sockets are shut down, not closed, because each descriptor still belongs to its own
        // thread. That thread's blocked receive or send then fails and it cleans up by itself. The
        // asking connection is spared so that it can still get its reply.
        std::lock_guard<std::mutex> lock(m_lock);
        for (int fd : m_connections)
            if (fd != exceptFd) ::shutdown(fd, SHUT_RDWR);
    } else {
        LogError("DeviceSimulator::Control() unknown verb ", verb);
        return -1;
    }
    LogInfo("DeviceSimulator::Control() ", verb);
    return 0;
}

void DeviceSimulator::HandleConnection(int fd) {
    {
        // The lock covers just the insertion. Serving the connection takes m_lock again for
        // tokens, and a std::mutex held by the same thread would deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        m_connections.insert(fd);
    }
    {
        WireSocket socket(fd);
        WireMessage first;
        // A connection that sends nothing within the limit, or starts with another message type,
        // is closed without a reply.
        if (socket.Receive(first, 10000) == 0) {
            switch (first.type) {
            case WIRE_LOGIN_REQUEST:
                ServeSession(socket, first);
                break;
            case WIRE_OPEN_LIVE:
            case WIRE_OPEN_PLAYBACK:
                ServeStream(socket, first);
                break;
            case WIRE_CONTROL_REQUEST: {
                WireReader r(first.payload);
                std::string verb = r.Text();
                SendResult(socket, WIRE_CONTROL_REPLY, Control(verb, fd) == 0 ? WIRE_OK : WIRE_ERR_UNSUPPORTED);
                break;
            }
            default:
                break;
            }
        }
        // Leave the registry before the fd is closed, so a drop never shuts
        // down a number the system has handed out again.
        std::lock_guard<std::mutex> lock(m_lock);
        m_connections.erase(fd);
        socket.Close();
    }
}

// The refusal switch comes before the accounts, so even a correct password then gets
// WIRE_ERR_REFUSED. Otherwise an unknown user and a wrong password give the same error, and an
// empty account list admits nobody.
uint32_t DeviceSimulator::CheckLogin(const std::string& user, const std::string& password) const {
    if (m_refuseLogins) return WIRE_ERR_REFUSED;
    bool ok = false;
    for (const SimulatorAccount& account : m_config.accounts) {
        // Both compared every time, so the time taken tells nothing about the user.
        const bool userOk = SameSecret(account.user, user);
        const bool passwordOk = SameSecret(account.password, password);
        ok |= userOk && passwordOk;
    }
    return ok ? WIRE_OK : WIRE_ERR_PASSWORD;
}

// Checks membership only. A token is not bound to a channel or used up, so one login can open
// several streams.
bool DeviceSimulator::TokenValid(const std::vector<uint8_t>& token) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tokens.count(token) != 0;
}

void DeviceSimulator::ServeSession(WireSocket& socket, const WireMessage& login) {
    WireReader r(login.payload);
    std::string user = r.Text();
    std::string password = r.Text();
    uint32_t result = r.Failed() ? WIRE_ERR_PROTOCOL : CheckLogin(user, password);
    password.assign(password.size(), '\0');
    std::vector<uint8_t> token(kWireTokenSize);
    if (result == WIRE_OK) {
        std::random_device random;
        for (uint8_t& b : token)
            b = static_cast<uint8_t>(random());
        std::lock_guard<std::mutex> lock(m_lock);
        m_tokens.insert(token);
        LogInfo("DeviceSimulator::ServeSession() login accepted for user ", user);
    } else {
        token.assign(kWireTokenSize, 0);
        LogInfo("DeviceSimulator::ServeSession() login refused for user ", user, ", error ", result);
    }
    // The reply has the same fields whatever the result, so a client can parse a refusal just like
    // a success.
    WireWriter reply;
    reply.U32(result).Block(token.data(), token.size());
    reply.U32(static_cast<uint32_t>(m_config.firstDigitalChannel)).U32(static_cast<uint32_t>(m_config.channels.size()));
    if (socket.Send(WIRE_LOGIN_REPLY, reply) != 0 || result != WIRE_OK) return;
    // The session lasts until a logout or until either side closes it; the
    // token outlives a dropped session so streams can reconnect.
    WireMessage msg;
    // Waits without a time limit and ignores messages other than a logout. Erasing the token stops
    // new streams from opening, but running ones go on because they check it only once, at
    // opening.
    while (socket.Receive(msg, -1) == 0) {
        if (msg.type == WIRE_LOGOUT_REQUEST) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_tokens.erase(token);
            return;
        }
    }
}

DeviceSimulator::enPace DeviceSimulator::Pace(int64_t originMs, int64_t offsetMs, WireSocket& socket,
                                              int64_t& stalledMs, int& speedStep) const {
    const int fd = socket.Fd();
    for (;;) {
        if (PeerGone(fd)) return PACE_GONE;
        if (m_stalled) {
            int64_t stallBegin = SteadyMs();
            while (m_stalled && !PeerGone(fd))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stalledMs += SteadyMs() - stallBegin;
            continue;
        }
        // A playback's client speaks only to change the speed.
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 0) == 1) {
            WireMessage msg;
            if (socket.Receive(msg, 1000) != 0) return PACE_GONE;
            WireReader r(msg.payload);
            const int32_t step = msg.type == WIRE_PLAY_SPEED ? r.I32() : 0;
            if (msg.type == WIRE_PLAY_SPEED && !r.Failed() && step >= kWireMinSpeedStep && step <= kWireMaxSpeedStep) {
                LogInfo("DeviceSimulator::Pace() play speed step ", step);
                speedStep = step;
                return PACE_SPEED;
            }
            continue;
        }
        int64_t left = originMs + stalledMs + offsetMs - SteadyMs();
        if (left <= 0) return PACE_DUE;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 20 ? left : 20));
    }
}

void DeviceSimulator::LogSend(int channel, int64_t pts) {
    if (!m_sendLog) return;
    // The time is taken before the lock, so waiting for another channel's line does not distort
    // it. Lines of different channels may therefore be slightly out of time order.
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::lock_guard<std::mutex> lock(m_sendLogLock);
    std::fprintf(m_sendLog, "%d %lld %lld\n", channel, static_cast<long long>(pts), static_cast<long long>(us));
    // Flushing each line keeps it in the file even if the process is killed, and lets a reader
    // follow the log live.
    std::fflush(m_sendLog);
}

void DeviceSimulator::ServeStream(WireSocket& socket, const WireMessage& open) {
    bool playback = open.type == WIRE_OPEN_PLAYBACK;
    WireReader r(open.payload);
    std::vector<uint8_t> token = r.Block();
    int32_t channel = r.I32();
    int64_t beginMs = playback ? r.I64() : 0;
    int64_t endMs = playback ? r.I64() : 0;

    WireOpenReply reply;
    reply.result = WIRE_OK;
    if (r.Failed())
        reply.result = WIRE_ERR_PROTOCOL;
    else if (!TokenValid(token))
        reply.result = WIRE_ERR_NOT_LOGGED_IN;
    else if (channel < 0 || channel >= static_cast<int32_t>(m_config.channels.size()))
        reply.result = WIRE_ERR_CHANNEL;
    else if (playback && beginMs >= endMs)
        reply.result = WIRE_ERR_PARAMETER;

    static const ChannelMedia kNoMedia;
    const SimulatorChannel* source = reply.result == WIRE_OK ? m_config.channels[channel].get() : nullptr;
    // Live streams play the file from its start; playbacks walk the recording.
    RecordingCursor cursor(source ? source->media : kNoMedia, playback && source ? source->recordStartMs : 0);
    if (playback && source) {
        if (endMs <= source->recordStartMs) {
            reply.result = WIRE_ERR_NO_RECORD;
        } else {
            cursor.SeekToKeyFrame(beginMs);
            RecordingCursor count = cursor;
            for (; count.Current().timeMs < endMs; count.Advance()) {
                if (count.Current().frame->audio) continue;
                reply.totalBytes += count.Current().frame->data.size();
                ++reply.frameCount;
            }
            if (reply.frameCount == 0) reply.result = WIRE_ERR_NO_RECORD;
        }
    }
    WireWriter w;
    w.U32(reply.result);
    if (source) {
        w.U8(source->media.Codec()).U16(static_cast<uint16_t>(source->media.Width()));
        w.U16(static_cast<uint16_t>(source->media.Height()))
            .U32(static_cast<uint32_t>(m_hideFrameRate ? 0 : source->media.FrameRate()));
    } else {
        w.U8(0).U16(0).U16(0).U32(0);
    }
    w.U64(reply.totalBytes).U32(reply.frameCount);
    if (socket.Send(WIRE_OPEN_REPLY, w) != 0 || reply.result != WIRE_OK) return;
    if (playback)
        LogInfo("DeviceSimulator::ServeStream() playback of channel ", channel, " from ", LocalText(beginMs), " to ",
                LocalText(endMs));

    if (playback) {
        WireMessage start;
        if (socket.Receive(start, -1) != 0 || start.type != WIRE_PLAY_START) return;
    }
    // The clock: frames are due at origin + (dts - anchorDts) scaled, plus
    // the time stalled; a speed change anchors it at the frame waiting.
    int64_t origin = SteadyMs();
    int64_t anchorDts = cursor.Current().dts;
    int64_t stalledMs = 0;
    int speedStep = 0;
    // A playback goes at the schedule's pace (a test may speed it up) and at
    // the client's play speed; live streams always in real time.
    const double pace = playback ? ScheduleScale() : 1.0;
    for (;; cursor.Advance()) {
        RecordedFrame frame = cursor.Current();
        if (playback && frame.timeMs >= endMs) break;
        enPace paced;
        do {
            const double rate = speedStep >= 0 ? double(1 << speedStep) : 1.0 / double(1 << -speedStep);
            const int64_t offsetMs = static_cast<int64_t>(static_cast<double>(frame.dts - anchorDts) / 90 * pace / rate);
            paced = Pace(origin, offsetMs, socket, stalledMs, speedStep);
            if (paced == PACE_GONE) return;
            if (paced == PACE_SPEED) {
                origin = SteadyMs();
                anchorDts = frame.dts;
                stalledMs = 0;
            }
        } while (paced != PACE_DUE);
        WireWriter f;
        const uint8_t flags = frame.frame->audio ? source->media.AudioFlags() : frame.frame->key ? kWireFrameKey : 0;
        f.U8(flags).I64(frame.pts).I64(frame.dts);
        f.I64(playback ? frame.timeMs : WallClockMs()).Raw(frame.frame->data.data(), frame.frame->data.size());
        if (socket.Send(WIRE_FRAME, f) != 0) return;
        if (!playback) LogSend(channel, frame.pts);
    }
    socket.Send(WIRE_END, std::vector<uint8_t>());
    // Let the client read the end before the connection closes.
    WireMessage ignored;
    socket.Receive(ignored, 5000);
}
