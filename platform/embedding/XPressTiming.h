#pragma once
// Whether a press on an X window is the second of a double click, by the
// server's timestamps: two presses the person made apart stay apart even
// when the host's loop, busy meanwhile, hands both on at once. The layer
// still checks place, window and class. One per X window that takes
// presses; the connection's thread only.
#include <X11/Xlib.h>

namespace embedding {

class XPressTiming {
public:
    // Called for each press in order; a press after a double click's
    // second is a first again.
    bool IsSecondPress(unsigned xButton, Time time);

private:
    bool m_armed = false;  // the last press was a first one
    unsigned m_button = 0;
    Time m_time = 0;
};

}  // namespace embedding
