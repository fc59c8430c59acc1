/*
 * Plays a URL in real time while the calling thread pumps messages, and gathers picture counts,
 * packet-to-present latencies and CPU time. TimedVodAdapter notes what passes through the
 * adapter's callbacks and forwards each call to the base class. PlayPaced starts it, pumps until
 * the end or the time limit, measures a pause if asked, drains late pictures and then reads the
 * figures through locked getters. The final clock and CPU readings come after the adapter is
 * destroyed, so its shutdown is included.
 */
#include "PacedPlayback.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchProcess.h"
#include "HeadlessDesktop.h"
#include "Parameter.h"
#include "VodAdapter.h"
#include "durnel/IStreamClient.h"

namespace bench {

namespace {

typedef std::chrono::steady_clock Clock;

// The URL adapter with the time of every packet's arrival. Packets arrive on
// the read thread, pictures on the decode thread; m_mutex guards the counts.
class TimedVodAdapter : public VodAdapter {
public:
    explicit TimedVodAdapter(Parameter* params) : VodAdapter(params, nullptr) {}

    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) override {
        {
            // The arrival is stored before the base class sees the packet, so it is there however
            // soon the picture comes. The lock ends before that call, so the decode thread is not
            // held up by it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrivals[timestamp] = Clock::now();
            ++m_packets;
        }
        VodAdapter::OnVideoPacket(data, size, timestamp, frameType, codecFmt);
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        VodAdapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);  // presents
        // Read before taking the mutex, so that waiting for the lock does not count as latency.
        const Clock::time_point presented = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto arrival = m_arrivals.find(pts);
        // Each arrival gives at most one sample. A picture whose pts matches no arrival still
        // counts as a picture but adds no latency.
        if (arrival != m_arrivals.end()) {
            m_latenciesMs.push_back(std::chrono::duration<double, std::milli>(presented - arrival->second).count());
            m_arrivals.erase(arrival);
        }
        // After sequence number 7, a picture numbered 10 adds 10 - 7 - 1 = 2 drops. The first
        // picture only sets the base, and the comparison keeps the unsigned subtraction from
        // wrapping when a number repeats or goes back.
        if (m_pictures > 0 && frameSeq > m_lastSeq + 1) m_dropped += static_cast<long>(frameSeq - m_lastSeq - 1);
        m_lastSeq = frameSeq;
        ++m_pictures;
    }
    int OnStreamEvent(int event, int reserved, const char* url) override {
        if (event == StreamEventEnd) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        return VodAdapter::OnStreamEvent(event, reserved, url);
    }
    bool Ended() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }
    long Pictures() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures;
    }
    long Packets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }
    long Dropped() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dropped;
    }
    std::vector<double> Latencies() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latenciesMs;
    }

private:
    std::mutex m_mutex;
    // Keyed by packet timestamp. Entries whose picture never comes stay until the adapter is
    // destroyed.
    std::map<int64_t, Clock::time_point> m_arrivals;
    std::vector<double> m_latenciesMs;
    long m_packets = 0;
    long m_pictures = 0;
    long m_dropped = 0;
    uint64_t m_lastSeq = 0;
    bool m_ended = false;
};

// The predicate is never true, so only the deadline ends the loop. It is checked between pumps, so
// the span can be overrun by part of one.
void PumpFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until)
        HeadlessDesktop::PumpUntil([] { return false; }, 20);
}

}  // namespace

HWND MakeVideoWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletBenchVideo";
    // The result is not checked: on a repeated call the class name is already registered, and the
    // window can still be created from it.
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, u"QuilletBenchVideo", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 720, nullptr, nullptr,
                                nullptr, nullptr);
    HeadlessDesktop::PumpMessages();
    return hwnd;
}

PacedPlayback PlayPaced(const std::string& url, HWND window, int maxSeconds, double pauseSeconds) {
    PacedPlayback result;
    Parameter params;
    params.Set("url", url);
    const auto start = Clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    double pausedFor = 0;
    {
        TimedVodAdapter adapter(&params);
        // Everything else in the result is still zero here, so started must be checked before the
        // figures are used.
        if (adapter.StartRealPlay(window) != 0) return result;
        result.started = true;
        // True also when no pause is wanted, which limits the run to one pause at most.
        bool paused = pauseSeconds <= 0;
        while (!adapter.Ended() && Clock::now() - start < std::chrono::seconds(maxSeconds)) {
            HeadlessDesktop::PumpUntil([] { return false; }, 100);
            // Whole-second division: a maxSeconds of 30 pauses after 7 s, and one below 4 pauses
            // after the first pump.
            if (!paused && Clock::now() - start > std::chrono::seconds(maxSeconds / 4)) {
                // Settle into the pause before measuring it, so that the last
                // picture's work is not counted.
                paused = true;
                adapter.TogglePause();
                PumpFor(std::chrono::milliseconds(500));
                // Nothing is posted while paused: this thread sleeps, so the
                // CPU time measured is the paused threads' own.
                const auto pauseStart = Clock::now();
                const double pauseCpuBefore = ProcessCpuSeconds();
                std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(pauseSeconds * 1000)));
                result.pausedCpuSeconds = ProcessCpuSeconds() - pauseCpuBefore;
                // The 0.5 is the settling time spent before pauseStart, so a 2 s pause takes about
                // 2.5 s off the reported seconds.
                pausedFor = std::chrono::duration<double>(Clock::now() - pauseStart).count() + 0.5;
                adapter.TogglePause();
            }
        }
        // Pictures still on their way, until none has come for 500 ms (a
        // frame-threaded decoder keeps its last pictures until it is closed).
        auto lastPicture = Clock::now();
        // Ends at once when there are as many pictures as packets. After a dropped frame that
        // count is not reached, and the 500 ms limit ends the wait.
        for (long seen = adapter.Pictures();
             seen < adapter.Packets() && Clock::now() - lastPicture < std::chrono::milliseconds(500);) {
            HeadlessDesktop::PumpUntil([] { return false; }, 20);
            if (adapter.Pictures() != seen) {
                seen = adapter.Pictures();
                lastPicture = Clock::now();
            }
        }
        result.packets = adapter.Packets();
        result.pictures = adapter.Pictures();
        result.dropped = adapter.Dropped();
        std::vector<double> latencies = adapter.Latencies();
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            // With 200 sorted samples these are indexes 100 and 198; with a single sample both are
            // index 0.
            result.latencyMedianMs = latencies[latencies.size() / 2];
            result.latencyP99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count() - pausedFor;
    // Only the CPU time of the measured sleep is taken off; the work done while settling into the
    // pause stays in.
    result.cpuSeconds = ProcessCpuSeconds() - cpuBefore - result.pausedCpuSeconds;
    return result;
}

}  // namespace bench
