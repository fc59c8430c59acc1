#include "RunState.h"

namespace {
constexpr int kStates = RUN_ENDED + 1;
constexpr int kEvents = RUN_EVENT_STOP + 1;
constexpr int kRefused = -1;

// kTransitions[from][event]: the state the event leads to, or kRefused.
// A picture changes nothing but a start's; a paused run stays paused
// through a seek (it holds no progress: none comes while paused); a lost
// run takes nothing but its source's return, its end and its stop.
constexpr int kTransitions[kStates][kEvents] = {
    //            START          PICTURE      PAUSE        RESUME       SEEK         SEEK_DONE    LOSS      RETURN        END        STOP
    /* IDLE */ {RUN_STARTING, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, RUN_IDLE},
    /* STARTING */
    {kRefused, RUN_PLAYING, RUN_PAUSED, kRefused, RUN_SEEKING, kRefused, RUN_LOST, kRefused, RUN_ENDED, RUN_IDLE},
    /* PLAYING */
    {kRefused, RUN_PLAYING, RUN_PAUSED, kRefused, RUN_SEEKING, kRefused, RUN_LOST, kRefused, RUN_ENDED, RUN_IDLE},
    /* PAUSED */
    {kRefused, RUN_PAUSED, kRefused, RUN_PLAYING, kRefused, kRefused, RUN_LOST, kRefused, RUN_ENDED, RUN_IDLE},
    /* SEEKING */
    {kRefused, RUN_SEEKING, RUN_PAUSED, kRefused, RUN_SEEKING, RUN_PLAYING, RUN_LOST, kRefused, RUN_ENDED, RUN_IDLE},
    /* LOST */
    {kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, RUN_STARTING, RUN_ENDED, RUN_IDLE},
    /* ENDED */
    {kRefused, RUN_ENDED, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, RUN_ENDED, RUN_IDLE},
};
}  // namespace

bool RunState::Next(enRunState from, enRunEvent event, enRunState& to) {
    if (from < 0 || from >= kStates || event < 0 || event >= kEvents) return false;
    const int next = kTransitions[from][event];
    if (next == kRefused) return false;
    to = static_cast<enRunState>(next);
    return true;
}

bool RunState::MoveLocked(enRunEvent event) {
    enRunState to;
    if (!Next(m_state, event, to)) return false;
    if (event == RUN_EVENT_START) m_announce = true;
    m_state = to;
    m_changed.notify_all();
    return true;
}

enRunState RunState::State() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

bool RunState::Running() const { return State() != RUN_IDLE; }

bool RunState::Held() const {
    const enRunState state = State();
    return state == RUN_PAUSED || state == RUN_ENDED;
}

void RunState::CountFrame() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == RUN_LOST && MoveLocked(RUN_EVENT_RETURN)) {
        // Pictures still queued from before the loss would cover the
        // signal-lost picture: the source's return begins a generation.
        m_generationStart = m_framesCounted;
        m_announce = true;
    }
    ++m_framesCounted;
}

void RunState::StartGeneration() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_generationStart = m_framesCounted;
    MoveLocked(RUN_EVENT_SEEK_DONE);
}

bool RunState::TakePictureLocked(uint64_t frameSeq, bool& firstOfGeneration, bool& announce) {
    firstOfGeneration = false;
    announce = false;
    if (m_state == RUN_IDLE || m_state == RUN_LOST || frameSeq < m_generationStart) return false;
    if (m_generationStart != m_anchoredGeneration) {
        m_anchoredGeneration = m_generationStart;
        firstOfGeneration = true;
    }
    announce = m_announce;
    m_announce = false;
    MoveLocked(RUN_EVENT_PICTURE);
    return true;
}

void RunState::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = RUN_IDLE;
    m_framesCounted = 0;
    m_generationStart = 0;
    m_anchoredGeneration = 0;
    m_announce = false;
    m_changed.notify_all();
}

void RunState::Wake() {
    { std::lock_guard<std::mutex> lock(m_lock); }
    m_changed.notify_all();
}
