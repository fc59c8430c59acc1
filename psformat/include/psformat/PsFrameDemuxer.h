#pragma once
#include <cstdint>
#include <memory>

#include "psformat/PSFrameDemuxerCallback.h"

// Splits MPEG program-stream packs (ISO/IEC 13818-1) into whole video access
// units and audio payloads.
//
// Each InputData call must hold whole units, normally the bytes from one pack
// start code (00 00 01 BA) up to the next; nothing is kept from one input to
// the next except the program stream map and whether a pack header was ever
// seen. The video PES payloads of one input form one access unit: a single
// payload is handed over in place, several are joined in the frame buffer.
//
// Owned by its user (the Hik adapter); used by one thread at a time, no locks.
// The callback is not owned and may be null (then nothing is delivered).
class PsFrameDemuxer {
public:
    static const int kFrameBufferSize = 2073600;
    static const int kMaxPieces = 500;
    static const int kMaxMapEntries = 4;

    explicit PsFrameDemuxer(PSFrameDemuxerCallback* callback);
    virtual ~PsFrameDemuxer();
    PsFrameDemuxer(const PsFrameDemuxer&) = delete;
    PsFrameDemuxer& operator=(const PsFrameDemuxer&) = delete;

    // Parses one input and delivers at most one video frame and any number of
    // audio payloads before it returns. Damaged data is skipped silently.
    virtual void InputData(const unsigned char* data, int size);

private:
    struct Piece {
        const unsigned char* data;
        int length;
    };
    struct FrameRecord {
        uint64_t pts;
        int streamType;
        int pieceCount;
        Piece pieces[kMaxPieces];
    };
    struct MapEntry {
        unsigned char streamType;
        unsigned char streamId;
    };
    struct StreamMap {
        bool seen;
        int entryCount;
        MapEntry entries[kMaxMapEntries];
    };
    struct CurrentUnit {
        bool pesMatched;
        int entryIndex;
        uint64_t pts;
        const unsigned char* payload;
        int payloadLength;
    };

    // Each returns bytes consumed, 0 when the rest of the input holds no
    // (complete) unit, -1 when there is nothing to parse.
    int ParseUnit(const unsigned char* p, int n);
    int FindNextUnit(const unsigned char* p, int n);
    // The length of the unit whose start code is at p (m bytes to the end of
    // the input); 0 when the unit is incomplete.
    int ParseMap(const unsigned char* p, int m);
    int ParsePes(const unsigned char* p, int m);
    // A video PES whose length field is 0 (the stream gives no lengths) runs
    // to the next unit's start code or the end of the input.
    int UnboundedPesLength(const unsigned char* p, int m) const;
    // The PES header size on success, -1 on failure; sets pts and payload length.
    int ParsePesHeader(const unsigned char* p, int m, int packetLength, uint64_t& pts, int& payloadLength) const;
    void DeliverFrame();

    PSFrameDemuxerCallback* m_callback;
    std::unique_ptr<unsigned char[]> m_frameBuffer;
    int m_frameLength = 0;
    FrameRecord m_frame{};
    StreamMap m_map{};
    CurrentUnit m_unit{};
    bool m_packSeen = false;
};
