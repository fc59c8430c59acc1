#pragma once
// What the recorder needs to know of an Annex-B access unit: whether it
// holds a picture at all, whether it starts a coded video sequence (an IDR
// or IRAP picture), its parameter sets (the SPS, PPS and, for H.265, VPS NAL
// units with their start codes, in stream order) and the picture size they
// give (through libavcodec's parser). No state; any thread.
#include <cstdint>
#include <vector>

struct AccessUnitInfo {
    bool key = false;
    bool picture = false;  // it holds a coded slice (not only a delimiter, SEI or parameter sets)
    std::vector<uint8_t> parameterSets;  // empty when the unit carries none
};

// codecId is an AVCodecID (H.264 or H.265).
AccessUnitInfo ScanAccessUnit(const uint8_t* data, int size, int codecId);

// The picture size of a key frame that carries its parameter sets (the parser
// reads it at the first slice); false when libavcodec's parser finds none.
bool PictureSizeOf(const std::vector<uint8_t>& unit, int codecId, int& width, int& height);
