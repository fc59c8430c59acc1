#include "XPressTiming.h"

#include "windows.h"

namespace embedding {

bool XPressTiming::IsSecondPress(unsigned xButton, Time time) {
    // X times are milliseconds that wrap; the unsigned difference wraps with them.
    const bool second = m_armed && xButton == m_button && time - m_time <= GetDoubleClickTime();
    m_armed = !second;
    m_button = xButton;
    m_time = time;
    return second;
}

}  // namespace embedding
