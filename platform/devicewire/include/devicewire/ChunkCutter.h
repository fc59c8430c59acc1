#pragma once
// Cuts a byte run into chunks of varying size, the way a device's network
// packets arrive. Every chunk holds at least kMinChunk bytes (a shorter tail
// joins the chunk before it). Deterministic for a given seed; one user thread.
#include <cstddef>
#include <cstdint>
#include <random>

namespace devicewire {

class ChunkCutter {
public:
    static constexpr size_t kMinChunk = 4;

    ChunkCutter(uint32_t seed, size_t smallest, size_t largest) : m_random(seed), m_sizes(smallest, largest) {}

    // Calls deliver(data, size) for each chunk of [data, data + size).
    template <typename Deliver>
    void Cut(const uint8_t* data, size_t size, Deliver&& deliver) {
        size_t offset = 0;
        while (offset < size) {
            size_t n = m_sizes(m_random);
            if (n < kMinChunk) n = kMinChunk;
            if (size - offset < n + kMinChunk) n = size - offset;
            deliver(data + offset, n);
            offset += n;
        }
    }

private:
    std::minstd_rand m_random;
    std::uniform_int_distribution<size_t> m_sizes;
};

}  // namespace devicewire
