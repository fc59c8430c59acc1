#pragma once
// Shows the virtual screen in a real window (SDL2) and feeds that window's
// mouse and keyboard into the headless desktop's input, so a person can use
// the windows on it. The desktop stays headless unless a host starts this.
//
// Threads: Start/Stop from any one thread; the display runs its own thread,
// which owns every SDL call, composes about 60 times a second and presents
// what changed.
namespace SdlDisplay {

// How the screen reaches the window: a renderer texture or the window's own
// surface (see SdlPresenter.h). Auto takes the renderer only when a GPU
// accelerates it.
enum enPresentPath { enPresentAuto, enPresentRenderer, enPresentWindowSurface };

// Opens the window (title in UTF-8). Returns 0, or -1 with a diagnostic when
// there is no display to show it on (no DISPLAY or WAYLAND_DISPLAY) or SDL
// cannot open it; the host then stays headless. Starting twice is 0 and
// keeps the first path.
int Start(const char* title, enPresentPath path = enPresentAuto);
// The path the running display took (enPresentAuto while stopped).
enPresentPath PresentPath();
// Closes the window and joins the display thread.
void Stop();
bool IsRunning();
// True once the user closed the window (the display then stops by itself).
bool ClosedByUser();

}  // namespace SdlDisplay
