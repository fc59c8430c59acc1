#pragma once
// A VideoDecodeCallback that keeps a copy of every picture, so tests can wait
// for pictures and compare them. It can hold the decode thread inside the
// callback (HoldFirstPicture) or slow it down (SetDelay) to fill the pool.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "voram/IVideoDecode.h"

namespace voramtest {

struct Picture {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
    int64_t pts = 0;
    uint64_t seq = 0;
    int isSoftDecode = -1;
};

class PictureRecorder : public VideoDecodeCallback {
public:
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override;
    // Keeps the size of each picture refused for its size (a null picture).
    void OnDecodeEvent(const unsigned char* picture, int width, int height, int64_t, uint64_t, int) override;

    // The first picture's callback waits until Release() is called.
    void HoldFirstPicture();
    void Release();
    // Every callback sleeps this long before returning.
    void SetDelay(std::chrono::milliseconds delay);

    // Wait up to 30 s; true when the condition holds.
    bool WaitForCount(size_t count);
    bool WaitForSeq(uint64_t seq);
    std::vector<Picture> Pictures();
    std::vector<uint64_t> Seqs();
    // Sizes refused, as width x height texts, in the order told.
    std::vector<std::string> Refusals();

private:
    template <typename Pred>
    bool WaitFor(Pred pred);

    std::mutex m_mutex;  // guards every member below
    std::condition_variable m_changed;
    std::vector<Picture> m_pictures;
    std::vector<std::string> m_refusals;
    bool m_hold = false;
    std::chrono::milliseconds m_delay{0};
};

}  // namespace voramtest
