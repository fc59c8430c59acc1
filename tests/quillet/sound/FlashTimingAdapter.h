#pragma once
// A URL run that times its flashes: when each white picture after a dark
// one was presented (the renderer's present returned), for measuring the
// sound's step with the picture (the sync test and bench_sound).
#include <chrono>
#include <mutex>
#include <vector>

#include "VodAdapter.h"

namespace soundtest {

class FlashTimingAdapter : public VodAdapter {
public:
    using Clock = std::chrono::steady_clock;
    using VodAdapter::VodAdapter;
    ~FlashTimingAdapter() override { EndRealPlay(); }
    // The decoder's thread.
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        VodAdapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);  // presents
        const bool white = picture[(height / 2) * width + width / 2] > 200;
        std::lock_guard<std::mutex> lock(m_lock);
        if (white && !m_white) m_flashes.push_back(Clock::now());
        m_white = white;
    }
    // Any thread.
    std::vector<Clock::time_point> Flashes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_flashes;
    }

private:
    std::mutex m_lock;  // guards the two below
    bool m_white = false;
    std::vector<Clock::time_point> m_flashes;
};

}  // namespace soundtest
