// Writes the seed corpora of fuzz_wire and fuzz_params into the folder given
// (second argument "wire" or "params"): conversations the simulator holds
// with the SDK stand-ins, and parameter sets a host pushes. Existing seeds
// are left alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "devicewire/WireProtocol.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace devicewire;

void Message(Bytes& out, uint16_t type, WireWriter& payload) {
    // The payload must be complete before this call, because the header in front of it states its
    // size; that size leaves out the header itself.
    WireWriter header;
    header.U32(static_cast<uint32_t>(payload.Bytes().size())).U16(type).U16(0);
    out.insert(out.end(), header.Bytes().begin(), header.Bytes().end());
    out.insert(out.end(), payload.Bytes().begin(), payload.Bytes().end());
}

Bytes Conversation(uint8_t codec, int frames, bool withEnd) {
    Bytes out;
    const uint8_t token[kWireTokenSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    WireWriter login;
    login.U32(WIRE_OK).Block(token, sizeof(token)).U32(33).U32(4);
    Message(out, WIRE_LOGIN_REPLY, login);
    WireWriter open;
    open.U32(WIRE_OK).U8(codec).U16(64).U16(48).U32(25).U64(123456).U32(static_cast<uint32_t>(frames));
    Message(out, WIRE_OPEN_REPLY, open);
    for (int i = 0; i < frames; ++i) {
        // With 12 frames, numbers 0, 5 and 10 are keys.
        const bool key = i % 5 == 0;
        WireWriter frame;
        // The steps agree: 3600 ticks at 90 kHz are 40 ms, which is the 25 frames per second
        // announced in the open reply.
        frame.U8(key ? 1 : 0).I64(i * 3600).I64(i * 3600).I64(1599530400000LL + i * 40);
        const uint8_t h264[] = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41), 0x88, 0x84, 0x21, 0xA0};
        const uint8_t h265[] = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x26 : 0x02), 0x01, 0xAF, 0x09, 0x40};
        if (codec == WIRE_CODEC_H265)
            frame.Raw(h265, sizeof(h265));
        else
            frame.Raw(h264, sizeof(h264));
        Message(out, WIRE_FRAME, frame);
    }
    if (withEnd) {
        // The end message has no payload, so it is a bare header with size 0.
        WireWriter end;
        Message(out, WIRE_END, end);
    }
    return out;
}

Bytes Params(const std::vector<std::string>& values) {
    Bytes out;
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator goes between values only, matching the split at 0xFF in the parameter
        // fuzzer. An empty value survives as an empty text: "" followed by "-0" becomes FF 2D 30.
        if (i > 0) out.push_back(0xFF);
        out.insert(out.end(), values[i].begin(), values[i].end());
    }
    return out;
}

void Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
    const std::string path = dir + "/seed-" + name;
    if (std::filesystem::exists(path)) return;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string dir = argv[1], kind = argv[2];
    std::filesystem::create_directories(dir);
    if (kind == "wire") {
        Write(dir, "live-h264", Conversation(WIRE_CODEC_H264, 12, false));
        Write(dir, "playback-h265", Conversation(WIRE_CODEC_H265, 8, true));
        // With no frames the conversation still carries the open reply, which then announces a
        // count of 0.
        Write(dir, "login-only", Conversation(WIRE_CODEC_H264, 0, false));
    } else if (kind == "params") {
        // Values are matched to the fuzzer's keys by position; these five stop at the channel,
        // leaving both times and the device type unset.
        Write(dir, "live", Params({"192.168.1.64", "8000", "admin", "secret", "1"}));
        Write(dir, "playback",
              Params({"10.0.0.2", "37777", "admin", "secret", "33", "2020-09-08 10:00:00", "2020-09-08 11:30:59",
                      "dahua"}));
        // Edge cases for the integer and time readers: an empty text, signs, leading zeros,
        // 2147483648 (one above the largest int32_t), and a date with month 13, day 40 and hour
        // 25.
        Write(dir, "odd", Params({"", "-0", "+12", "2147483648", "007", "2020-13-40 25:61:61", "9999-1-1", "HIK"}));
    } else {
        return 2;
    }
    return 0;
}
