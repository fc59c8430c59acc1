/*
 * Copies the bytes into an owned buffer, setting size, pts and seq only once the copy has
 * succeeded.
 */
#include "FrameEx.h"

#include <cstring>
#include <new>

FrameEx::FrameEx(const unsigned char* data, uint32_t size, int64_t pts, uint64_t seq) {
    if (data == nullptr || size == 0) return;
    m_data.reset(new (std::nothrow) unsigned char[size]);
    if (!m_data) return;
    std::memcpy(m_data.get(), data, size);
    m_size = size;
    m_pts = pts;
    m_seq = seq;
}

FrameEx::~FrameEx() = default;
