#pragma once
// The state of one adapter run, the one place its transitions are allowed,
// and the picture generations that keep stale pictures off the screen.
//
// A run starts, shows its first picture, may pause, seek, lose its source
// and get it back, ends, and is stopped; Next holds which event may move it
// from which state. Pictures are numbered the way the decoder numbers the
// frames it is given (CountFrame); a seek that has been carried out, and a
// source that returns after a loss, start a new generation at the next
// frame's number, and pictures of an older generation are dropped. The
// first picture of a run, and of the generation a returned source starts,
// is announced (it tells the control the view is live).
//
// Threads: any thread. m_lock guards every field; Apply and Locked run the
// caller's work under it, so what a transition posts is ordered with what
// the next transition posts (a loss's notice always before its return's).
// That work must not block or wait for another thread that takes the lock.
// Waiters (Wait, WaitFor) are woken by every transition and by Wake.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

enum enRunState {
    RUN_IDLE = 0,  // not started, or stopped: no picture is shown
    RUN_STARTING,  // started; no picture shown yet
    RUN_PLAYING,
    RUN_PAUSED,
    RUN_SEEKING,  // a seek was asked for and has not been carried out: no progress
    RUN_LOST,     // the source went away: no picture is shown until it returns
    RUN_ENDED,    // the end was reported
};

enum enRunEvent {
    RUN_EVENT_START = 0,
    RUN_EVENT_PICTURE,  // a picture of the current generation was shown
    RUN_EVENT_PAUSE,
    RUN_EVENT_RESUME,
    RUN_EVENT_SEEK,       // asked for
    RUN_EVENT_SEEK_DONE,  // carried out, or given up
    RUN_EVENT_LOSS,
    RUN_EVENT_RETURN,  // the lost source delivers again
    RUN_EVENT_END,
    RUN_EVENT_STOP,
};

class RunState {
public:
    // The state event moves from to; false when the event is not allowed
    // there (the state then stays).
    static bool Next(enRunState from, enRunEvent event, enRunState& to);

    // Moves by event and runs whileLocked under the lock when allowed;
    // returns whether it was.
    template <typename F>
    bool Apply(enRunEvent event, F&& whileLocked) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!MoveLocked(event)) return false;
        whileLocked();
        return true;
    }
    bool Apply(enRunEvent event) {
        return Apply(event, [] {});
    }
    // Runs f under the lock and returns what it returns.
    template <typename F>
    auto Locked(F&& f) {
        std::lock_guard<std::mutex> lock(m_lock);
        return f();
    }

    enRunState State() const;
    // The same from inside Locked.
    enRunState StateLocked() const { return m_state; }
    // Started and not stopped.
    bool Running() const;
    // Paused or ended: a silent source is then expected.
    bool Held() const;

    // The thread that feeds the decoder, per frame it hands over. When the
    // source was lost, this frame begins the generation of its return.
    void CountFrame();
    // Starts a new generation at the next frame's number and ends the seek.
    void StartGeneration();
    // Decoder's thread: whether a picture of frame frameSeq is shown (false
    // while idle or lost, and for an older generation); firstOfGeneration
    // tells whether it is the first of its generation, announce whether it
    // is to be announced (the announcement is then taken).
    // Under the lock: call from inside Locked.
    bool TakePictureLocked(uint64_t frameSeq, bool& firstOfGeneration, bool& announce);
    // Under the lock: whether frame frameSeq belongs to the current generation.
    bool CurrentGenerationLocked(uint64_t frameSeq) const { return frameSeq >= m_generationStart; }
    // Back to idle with no frame counted.
    void Reset();

    // Waits up to timeout until stopWaiting (called under the lock) holds;
    // returns whether it does.
    template <typename P>
    bool WaitFor(std::chrono::milliseconds timeout, P&& stopWaiting) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, stopWaiting);
    }
    // Waits until stopWaiting (called under the lock) holds.
    template <typename P>
    void Wait(P&& stopWaiting) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, stopWaiting);
    }
    // Wakes the waiters to look at what they wait for (changed outside).
    void Wake();

private:
    bool MoveLocked(enRunEvent event);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    enRunState m_state = RUN_IDLE;
    uint64_t m_framesCounted = 0;
    uint64_t m_generationStart = 0;    // first frame number of the current generation
    uint64_t m_anchoredGeneration = 0;  // generation whose first picture was taken
    bool m_announce = false;            // the next picture shown is announced
};
