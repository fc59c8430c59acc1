#pragma once
// The recorder simulator's wire protocol, spoken over TCP on loopback between
// tools/devsim and the two device-SDK stand-ins.
//
// Every message is an 8-byte header -- payload length (u32), message type
// (u16), zero (u16), all big-endian -- followed by the payload. Payload fields
// are written in order with WireWriter and read with WireReader: integers
// big-endian, texts as a u16 length and the bytes, binary blocks as a u32
// length and the bytes. A frame's access unit is the rest of its payload.
//
// One connection carries one conversation:
//  - session: LoginRequest -> LoginReply. On success the connection stays
//    open as the login's session until LogoutRequest or until either side
//    closes it; its close is how a client notices a dropped device.
//  - stream: OpenLive or OpenPlayback (with the login's token) -> OpenReply,
//    then (playback: after the client's PlayStart) Frame messages paced in
//    real time, and for a playback End once the range is played out.
//  - control: ControlRequest (a fault verb) -> ControlReply.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace devicewire {

enum enWireMessage : uint16_t {
    WIRE_LOGIN_REQUEST = 1,     // user (text), password (text)
    WIRE_LOGIN_REPLY = 2,       // result (u32), token (block), first digital channel (u32), channel count (u32)
    WIRE_LOGOUT_REQUEST = 3,    // token (block)
    WIRE_OPEN_LIVE = 4,         // token (block), channel index (i32, 0-based)
    WIRE_OPEN_PLAYBACK = 5,     // token (block), channel index (i32), begin ms (i64), end ms (i64): [begin, end)
    WIRE_OPEN_REPLY = 6,        // result (u32), codec (u8), width (u16), height (u16), frame rate (u32),
                                // total bytes (u64), frame count (u32)
    WIRE_PLAY_START = 7,        // (empty) a playback's frames begin after this
    WIRE_FRAME = 8,             // flags (u8, bit 0 key frame), pts (i64), dts (i64) in 90 kHz,
                                // wall-clock ms since the epoch (i64), access unit (rest)
    WIRE_END = 9,               // (empty) the playback range is played out
    WIRE_CONTROL_REQUEST = 10,  // verb (text): see enControl verbs below
    WIRE_CONTROL_REPLY = 11,    // result (u32)
    WIRE_PLAY_SPEED = 12,       // step (i32, -4 ... 4): a started playback's frames go at 2^step from the next on
};

// The play speed steps a playback takes: 1/16x ... 16x.
constexpr int kWireMinSpeedStep = -4;
constexpr int kWireMaxSpeedStep = 4;

// Control verbs the simulator understands (also reachable by signal:
// SIGUSR1 drops every connection, SIGUSR2 toggles the stall).
constexpr const char* kControlRefuseLogins = "refuse-logins";
constexpr const char* kControlAcceptLogins = "accept-logins";
constexpr const char* kControlDrop = "drop";      // close every open connection
constexpr const char* kControlStall = "stall";    // stop sending frames, keep connections
constexpr const char* kControlResume = "resume";  // end a stall
// Streams opened from now on report a frame rate of 0 (as recordings without
// a known rate do), or their file's rate again.
constexpr const char* kControlHideFrameRate = "hide-frame-rate";
constexpr const char* kControlShowFrameRate = "show-frame-rate";

// Result numbers carried in replies; the stand-ins report them as their last
// error numbers.
enum enWireError : uint32_t {
    WIRE_OK = 0,
    WIRE_ERR_PASSWORD = 1,       // unknown user or wrong password
    WIRE_ERR_NOT_LOGGED_IN = 2,  // unknown or expired token, or bad login id
    WIRE_ERR_CHANNEL = 3,        // no such channel
    WIRE_ERR_NO_RECORD = 4,      // nothing recorded in the range
    WIRE_ERR_CONNECT = 5,        // connection refused or timed out
    WIRE_ERR_NETWORK = 6,        // send or receive failed, connection lost
    WIRE_ERR_PARAMETER = 7,      // bad argument
    WIRE_ERR_NOT_INIT = 8,       // SDK not initialised
    WIRE_ERR_REFUSED = 9,        // the device refuses logins for now
    WIRE_ERR_ORDER = 10,         // call out of order (e.g. playback already started)
    WIRE_ERR_UNSUPPORTED = 11,   // command not supported
    WIRE_ERR_PROTOCOL = 12,      // malformed message
};

enum enWireCodec : uint8_t { WIRE_CODEC_H264 = 1, WIRE_CODEC_H265 = 2 };

constexpr uint32_t kWireHeaderSize = 8;
constexpr uint32_t kWireMaxPayload = 16u << 20;
constexpr uint32_t kWireTokenSize = 16;

struct WireMessage {
    uint16_t type = 0;
    std::vector<uint8_t> payload;
};

class WireWriter {
public:
    WireWriter& U8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    WireWriter& U16(uint16_t v) { return Big(v, 2); }
    WireWriter& U32(uint32_t v) { return Big(v, 4); }
    WireWriter& U64(uint64_t v) { return Big(v, 8); }
    WireWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    WireWriter& I64(int64_t v) { return U64(static_cast<uint64_t>(v)); }
    WireWriter& Text(const std::string& s) {
        size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        U16(static_cast<uint16_t>(n));
        m_bytes.insert(m_bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        return *this;
    }
    WireWriter& Block(const void* data, size_t size) {
        U32(static_cast<uint32_t>(size));
        return Raw(data, size);
    }
    WireWriter& Raw(const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return *this;
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    WireWriter& Big(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

// Reads fields in order; a read past the end sets Failed() and yields zeros.
class WireReader {
public:
    explicit WireReader(const std::vector<uint8_t>& bytes) : m_data(bytes.data()), m_size(bytes.size()) {}
    uint8_t U8() { return static_cast<uint8_t>(Big(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Big(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Big(4)); }
    uint64_t U64() { return Big(8); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    std::string Text() {
        size_t n = U16();
        if (!Have(n)) return {};
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }
    std::vector<uint8_t> Block() {
        size_t n = U32();
        if (!Have(n)) return {};
        std::vector<uint8_t> v(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return v;
    }
    // The unread rest, without copying.
    const uint8_t* Rest() const { return m_data + m_pos; }
    size_t RestSize() const { return m_size - m_pos; }
    bool Failed() const { return m_failed; }

private:
    bool Have(size_t n) {
        if (m_failed || m_size - m_pos < n) {
            m_failed = true;
            return false;
        }
        return true;
    }
    uint64_t Big(int n) {
        if (!Have(static_cast<size_t>(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | m_data[m_pos++];
        return v;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

// Decoded forms of the replies and frames both sides use.
struct WireOpenReply {
    uint32_t result = WIRE_ERR_PROTOCOL;
    uint8_t codec = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t frameRate = 0;
    uint64_t totalBytes = 0;
    uint32_t frameCount = 0;
};

// A frame's flag byte: bit 0 a key frame; bit 1 G.711 audio (8 kHz mono)
// rather than video, bit 2 with it mu-law rather than A-law.
constexpr uint8_t kWireFrameKey = 1, kWireFrameAudio = 2, kWireFrameMuLaw = 4;

struct WireFrame {
    bool key = false;
    bool audio = false;
    bool muLaw = false;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t wallClockMs = 0;
    const uint8_t* data = nullptr;  // points into the message it was read from
    size_t size = 0;
};

inline bool ParseFrame(const WireMessage& msg, WireFrame& frame) {
    WireReader r(msg.payload);
    const uint8_t flags = r.U8();
    frame.key = (flags & kWireFrameKey) != 0;
    frame.audio = (flags & kWireFrameAudio) != 0;
    frame.muLaw = (flags & kWireFrameMuLaw) != 0;
    frame.pts = r.I64();
    frame.dts = r.I64();
    frame.wallClockMs = r.I64();
    frame.data = r.Rest();
    frame.size = r.RestSize();
    return msg.type == WIRE_FRAME && !r.Failed();
}

inline WireOpenReply ParseOpenReply(const WireMessage& msg) {
    WireOpenReply reply;
    if (msg.type != WIRE_OPEN_REPLY) return reply;
    WireReader r(msg.payload);
    reply.result = r.U32();
    reply.codec = r.U8();
    reply.width = r.U16();
    reply.height = r.U16();
    reply.frameRate = r.U32();
    reply.totalBytes = r.U64();
    reply.frameCount = r.U32();
    if (r.Failed()) reply.result = WIRE_ERR_PROTOCOL;
    return reply;
}

}  // namespace devicewire
