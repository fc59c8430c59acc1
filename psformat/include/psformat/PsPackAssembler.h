#pragma once
#include <memory>

#include "psformat/PsFrameDemuxer.h"

// Gathers the program-stream bytes a recorder's live view delivers in chunks
// of any size into whole packs and hands each pack to the demuxer as soon as
// it is whole, instead of when the next pack begins.
//
// A pack is whole when its units, walked by the lengths in their headers,
// end exactly where the bytes received so far end, and its last video PES
// closes the access unit. Recorders split a large access unit into PES
// packets of one payload size and end it with a shorter one, so a video PES
// whose payload is shorter than the largest seen so far closes it; a PES as
// long as the largest may be followed by more, so such a pack, a pack with a
// unit of unknown length (a PES without its length) and a pack without video
// wait for the next pack header, which ends any pack collected so far.
//
// Owned by its user (the Hik adapter's live run); used by one thread at a
// time (the SDK's stream thread), no locks. The demuxer is not owned.
class PsPackAssembler {
public:
    static const int kPackBufferSize = 2073600;

    explicit PsPackAssembler(PsFrameDemuxer* demuxer);
    PsPackAssembler(const PsPackAssembler&) = delete;
    PsPackAssembler& operator=(const PsPackAssembler&) = delete;

    // Takes the next chunk of the stream. A chunk shorter than 4 bytes is
    // dropped, as is one that does not fit the pack buffer.
    void TakeChunk(const unsigned char* data, int size);

private:
    // Walks the complete units from m_walked on; returns true when the pack
    // collected so far is whole.
    bool WalkUnits();
    void HandOver();

    PsFrameDemuxer* m_demuxer;
    std::unique_ptr<unsigned char[]> m_pack;
    int m_length = 0;                 // bytes held in m_pack
    int m_walked = 0;                 // bytes of m_pack walked unit by unit
    bool m_walkStopped = false;       // a unit of unknown length: wait for the next pack
    bool m_videoInPack = false;       // a video PES was walked in this pack
    bool m_lastVideoFull = false;     // the last video PES was as long as the largest seen
    int m_largestVideoPayload = 0;    // over the whole stream
};
