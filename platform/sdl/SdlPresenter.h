#pragma once
// How the SDL display puts the composed screen into its window. Two ways:
// a renderer texture, for a renderer that a GPU accelerates, and the window
// surface, which on X11 sends the changed rectangles through shared memory
// and costs far less than a renderer that runs in software. Each presenter
// shows only the rectangle that changed, unless the window asked for the
// whole picture again (exposed or resized).
//
// Threads: made, used and destroyed on the display thread only.
#include <SDL.h>

#include "Surface.h"

namespace SdlDisplay {

class ISdlPresenter {
public:
    virtual ~ISdlPresenter() = default;
    // Shows `changed` of the screen (empty: nothing changed) and, when
    // `whole` is set, all of it again. False when the window cannot show it.
    virtual bool Show(const gdi::Surface& screen, const RECT& changed, bool whole) = 0;
    // Converts a window position of a mouse event into screen pixels.
    virtual POINT ToScreen(int x, int y) const = 0;
};

// The texture of an accelerated renderer; null when none can be made.
ISdlPresenter* CreateRendererPresenter(SDL_Window* window);
// The window's own surface; null when the window has none.
ISdlPresenter* CreateSurfacePresenter(SDL_Window* window);

}  // namespace SdlDisplay
