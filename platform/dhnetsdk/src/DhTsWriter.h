#pragma once
// Writes access units as an MPEG transport stream with libavformat's muxer
// into memory. One stream thread uses it; Take() hands out what was written.
#include <cstdint>
#include <vector>

#include "devicewire/WireProtocol.h"

struct AVFormatContext;

class DhTsWriter {
public:
    DhTsWriter() = default;
    ~DhTsWriter();
    DhTsWriter(const DhTsWriter&) = delete;
    DhTsWriter& operator=(const DhTsWriter&) = delete;

    // Starts the stream (codec and size from the device's reply); 0 or -1.
    int Open(const devicewire::WireOpenReply& reply);
    bool IsOpen() const { return m_context != nullptr; }
    int Write(const devicewire::WireFrame& frame);
    // Writes the trailer and ends the stream.
    void Finish();
    // The bytes written since the last Take.
    std::vector<uint8_t> Take();

private:
    static int OnWrite(void* opaque, uint8_t* data, int size);
    void Close();

    AVFormatContext* m_context = nullptr;
    std::vector<uint8_t> m_out;
};
