#pragma once
// Where the windows of an embedding thread go when they leave their parents
// for the screen (the video window's full screen): an override-redirect X
// window covering the X screen, mapped while a window of the thread shows on
// the screen and unmapped when none does, showing the composed screen and
// feeding its pointer events to the desktop's input. The screen has the X
// screen's size (set when the connection opened).
//
// Threads: the connection's thread only.
#include <memory>

#include "X11Connection.h"
#include "X11Image.h"
#include "XPressTiming.h"

namespace embedding {

class ScreenWindow final : private IX11EventCallback {
public:
    explicit ScreenWindow(X11Connection& x11);
    ~ScreenWindow() override;
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    void Update();

private:
    bool ThreadShowsOnScreen() const;
    void OnX11Event(const XEvent& event) override;

    X11Connection& m_x11;
    Window m_window = 0;
    std::unique_ptr<X11Image> m_image;
    XPressTiming m_presses;
    bool m_mapped = false;
    bool m_whole = true;
};

}  // namespace embedding
