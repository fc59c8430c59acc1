#include "RecordTimeline.h"

int64_t RecordTimeline::Map(int64_t timestamp, int64_t arrivalMs) {
    if (!m_started) {
        m_started = true;
        m_offset = -timestamp;
    } else {
        const int64_t step = timestamp - m_lastInput;
        if (step < 0 || step > kMaxStep) {
            const int64_t passed = (arrivalMs - m_lastArrivalMs) * 90;
            m_offset = m_lastOutput + (passed > m_lastStep ? passed : m_lastStep) - timestamp;
        } else if (step > 0) {
            m_lastStep = step;
        }
    }
    m_lastInput = timestamp;
    m_lastArrivalMs = arrivalMs;
    m_lastOutput = timestamp + m_offset;
    return m_lastOutput;
}
