// Writes the seed corpus of fuzz_psdemux into the folder given: short program
// streams made by our muxer and unit writers (split frames, audio, stuffing,
// large maps, private and padding units). Existing seeds are left alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "psformat/PsMuxer.h"
#include "psformat/PsUnitWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An Annex B access unit: parameter sets (when key) and one slice.
Bytes AccessUnit(bool h265, bool key, size_t sliceSize, unsigned seed) {
    // The generator state is the by-value parameter seed, which the lambda advances by reference:
    // equal arguments give equal bytes, and each unit continues the sequence of the one before.
    Bytes au;
    auto nal = [&](std::initializer_list<uint8_t> header, size_t size) {
        au.insert(au.end(), {0x00, 0x00, 0x00, 0x01});
        au.insert(au.end(), header);
        for (size_t i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The value lies between 1 and 255, so a unit's filler holds no zero byte and cannot
            // form a start code by accident.
            au.push_back(static_cast<uint8_t>(1 + (seed >> 16) % 255));
        }
    };
    if (h265) {
        // In H.265 the unit type sits in bits 1 to 6 of the first header byte: 0x40, 0x42 and 0x44
        // give 32, 33 and 34 (VPS, SPS, PPS), and below 0x26 gives 19, an IDR slice.
        if (key) nal({0x40, 0x01}, 20), nal({0x42, 0x01}, 30), nal({0x44, 0x01}, 6);
        nal({static_cast<uint8_t>(key ? 0x26 : 0x02), 0x01}, sliceSize);
    } else {
        // H.264 keeps the type in the low five bits: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x65 is 5
        // (IDR slice) and 0x41 is 1.
        if (key) nal({0x67}, 12), nal({0x68}, 4);
        nal({static_cast<uint8_t>(key ? 0x65 : 0x41)}, sliceSize);
    }
    return au;
}

Bytes MuxedStream(const psmux::PsMuxerOptions& options, int frames) {
    psmux::PsMuxer muxer(options);
    const bool h265 = options.videoStreamType == psmux::kStreamTypeH265;
    for (int k = 0; k < frames; ++k) {
        // Frames 0, 4, 8 and so on are key frames, and slices grow by 150 bytes each. In H.264
        // frame 1 comes to 4 + 1 + 350 = 355 bytes, already above the 300-byte payload limit of
        // the first seed.
        const Bytes au = AccessUnit(h265, k % 4 == 0, 200 + 150 * static_cast<size_t>(k), k);
        // Times run on the 90 kHz clock: frames are 3600 ticks (40 ms) apart from one second on,
        // and the audio follows its picture by 1800 ticks (20 ms).
        muxer.AppendVideo(au.data(), au.size(), 3600u * k + 90000, k % 4 == 0);
        if (options.audioStreamType) {
            const Bytes audio(80, static_cast<uint8_t>(0xD5));
            muxer.AppendAudio(audio.data(), audio.size(), 3600u * k + 91800);
        }
    }
    return muxer.TakeBytes();
}

Bytes OddUnits() {
    Bytes out;
    // Stray bytes ahead of the first pack, ending in a video start code whose header is cut short.
    const Bytes garbage = {0x47, 0x00, 0x00, 0x01, 0xE0, 0x12};
    out.insert(out.end(), garbage.begin(), garbage.end());
    psmux::WritePackHeader(out, 1234, 25000, 7);
    std::vector<psmux::PsMapEntry> entries = {{0x90, 0xC0, {0x0A, 0x04, 'c', 'h', 'i', 0}},
                                              {0x1B, 0xBD, {}},
                                              {0x1B, 0xE1, {}},
                                              {0x24, 0xE2, {}},
                                              {0x02, 0xE3, {}},
                                              {0x1B, 0xE0, {}}};
    psmux::WriteSystemHeader(out, entries);
    psmux::WriteProgramStreamMap(out, entries, 3, {0x05, 0x02, 'A', 'B'});
    // A private unit of length 2, too short for the two flag bytes and the header length byte that
    // open a usual PES header.
    const Bytes priv = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x02, 0x80, 0x01};
    out.insert(out.end(), priv.begin(), priv.end());
    const Bytes payload = AccessUnit(false, false, 60, 7);
    psmux::WritePes(out, 0xBE, payload.data(), 10, false, 0);
    // 0x1FFFFFFFF is 2^33 - 1, the largest time a PTS field can carry.
    psmux::WritePes(out, 0xE0, payload.data(), payload.size(), true, 0x1FFFFFFFFull, true, 4);
    psmux::WritePes(out, 0xC0, payload.data(), 20, true, 7);
    psmux::WritePes(out, 0xE1, payload.data(), 30, false, 0);
    psmux::WriteProgramEnd(out);
    return out;
}

void WriteSeed(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    if (FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: psdemux_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing folder sets no error, so the error code is tested, not the returned bool.
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    psmux::PsMuxerOptions h264;
    h264.maxPesPayload = 300;
    h264.audioStreamType = psmux::kStreamTypeAudio90;
    WriteSeed(folder, "seed-h264-audio", MuxedStream(h264, 6));

    psmux::PsMuxerOptions h265;
    h265.videoStreamType = psmux::kStreamTypeH265;
    h265.audioStreamType = psmux::kStreamTypeAudio91;
    h265.maxPesPayload = 500;
    h265.packStuffing = 6;
    h265.ptsOnEveryPes = true;
    WriteSeed(folder, "seed-h265-stuffing", MuxedStream(h265, 5));

    psmux::PsMuxerOptions single;
    WriteSeed(folder, "seed-h264-one-pes", MuxedStream(single, 2));

    WriteSeed(folder, "seed-odd-units", OddUnits());
    return 0;
}
