#include "PictureRecorder.h"

#include <thread>

namespace voramtest {

void PictureRecorder::OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts,
                                     uint64_t frameSeq, int isSoftDecode) {
    Picture copy;
    // Three bytes for every two pixels: 128x96 gives 12288 * 3 / 2 = 18432. The cast makes the
    // product size_t, not int.
    copy.bytes.assign(picture, picture + static_cast<size_t>(width) * height * 3 / 2);
    copy.width = width;
    copy.height = height;
    copy.pts = pts;
    copy.seq = frameSeq;
    copy.isSoftDecode = isSoftDecode;
    std::chrono::milliseconds delay;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pictures.push_back(std::move(copy));
        m_changed.notify_all();
        // The picture is already stored, so WaitForCount(1) can succeed while this thread is held;
        // waiting gives up the mutex, which Release needs.
        m_changed.wait(lock, [this] { return !(m_hold && m_pictures.size() == 1); });
        delay = m_delay;
    }
    // Sleeping after the lock is gone keeps readers from being delayed too.
    std::this_thread::sleep_for(delay);
}

void PictureRecorder::OnDecodeEvent(const unsigned char* picture, int width, int height, int64_t, uint64_t, int) {
    if (picture != nullptr) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals.push_back(std::to_string(width) + "x" + std::to_string(height));
}

void PictureRecorder::HoldFirstPicture() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

void PictureRecorder::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = false;
    m_changed.notify_all();
}

void PictureRecorder::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delay = delay;
}

template <typename Pred>
bool PictureRecorder::WaitFor(Pred pred) {
    // pred runs with the mutex held, so it reads m_pictures directly and must not call a locking
    // method such as Pictures().
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), pred);
}

bool PictureRecorder::WaitForCount(size_t count) {
    return WaitFor([&] { return m_pictures.size() >= count; });
}

bool PictureRecorder::WaitForSeq(uint64_t seq) {
    return WaitFor([&] {
        for (const Picture& p : m_pictures)
            if (p.seq == seq) return true;
        return false;
    });
}

std::vector<Picture> PictureRecorder::Pictures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictures;
}

std::vector<uint64_t> PictureRecorder::Seqs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint64_t> seqs;
    for (const Picture& p : m_pictures)
        seqs.push_back(p.seq);
    return seqs;
}

std::vector<std::string> PictureRecorder::Refusals() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusals;
}

}  // namespace voramtest
