#pragma once
// Writes a channel's access units and its G.711 sound in the recorder's own
// frame container into memory, as the recorder's stream carries them: each
// frame a 24-byte header ("DHAV", kind, frame number, length, date, a
// millisecond counter and the header extensions that describe the picture
// or the sound), the payload, and an 8-byte trailer ("dhav", length).
//
// The date field holds the second the stream began and the 16-bit counter
// the milliseconds since then (wrapping), so a receiver times every frame
// from the counter alone. The stream begins with a key frame; the sound
// that began before it is cut at that moment (G.711 is one byte a sample),
// so picture and sound start on the same instant.
//
// One stream thread uses it; Take() hands out what was written.
#include <cstdint>
#include <vector>

#include "devicewire/WireProtocol.h"

class DhDavWriter {
public:
    // Starts a stream of the channel the device's reply describes.
    void Open(const devicewire::WireOpenReply& reply);
    bool IsOpen() const { return m_open; }
    // Writes one frame; frames before the first key frame are dropped.
    void Write(const devicewire::WireFrame& frame);
    // Ends the stream.
    void Finish() { m_open = false; }
    // The bytes written since the last Take.
    std::vector<uint8_t> Take();

private:
    void WriteVideo(const devicewire::WireFrame& frame);
    void WriteAudio(const devicewire::WireFrame& frame);
    // One frame of the given kind with its header extensions and payload.
    void Append(uint8_t kind, int64_t pts90k, const std::vector<uint8_t>& extensions, const uint8_t* data,
                size_t size);

    bool m_open = false;
    devicewire::WireOpenReply m_reply;
    bool m_started = false;  // the first key frame was written
    int64_t m_startPts = 0;  // its timestamp (90 kHz)
    uint32_t m_date = 0;     // its second, packed as the header's date field
    uint32_t m_frameNumber = 0;
    std::vector<uint8_t> m_out;
};
