#include "PacketBuffer.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

bool PacketBuffer::Fill(AVPacket* packet, const unsigned char* data, uint32_t size) {
    const size_t needed = static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (m_buffer && (m_buffer->size < needed || !av_buffer_is_writable(m_buffer.get()))) m_buffer.reset();
    if (!m_buffer) m_buffer.reset(av_buffer_alloc(needed));
    if (!m_buffer) return false;
    packet->buf = av_buffer_ref(m_buffer.get());
    if (!packet->buf) return false;
    std::memcpy(m_buffer->data, data, size);
    std::memset(m_buffer->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = m_buffer->data;
    packet->size = static_cast<int>(size);
    return true;
}
