#pragma once
// The queue of compressed frames between IncomingFrame and the decode thread.
#include "CirCularBuffer.h"
#include "FrameEx.h"

class FramePool : public CirCularBuffer<FrameEx> {
public:
    explicit FramePool(size_t capacity) : CirCularBuffer<FrameEx>(capacity) {}
};
