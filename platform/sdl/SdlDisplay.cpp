#include "SdlDisplay.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "SdlPresenter.h"
#include "SdlRendererProbe.h"
#include "WindowGraphics.h"

namespace SdlDisplay {

namespace {

// Owned by the module; m_lock guards thread start and stop.
struct DisplayState {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    // Stays true after the thread has ended; the next Start that launches a thread clears it.
    std::atomic<bool> closedByUser{false};
    // The path in use while a window is shown, otherwise enPresentAuto.
    std::atomic<enPresentPath> path{enPresentAuto};
};
DisplayState& State() {
    // Never destroyed: destroying a std::thread that is still joinable would terminate the program
    // at exit.
    static auto* state = new DisplayState;
    return *state;
}

// Letters, digits and function keys are consecutive on both sides and map by offset: SDLK_c is 2
// past SDLK_a and gives 'C', SDLK_F5 gives 0x70 + 4 = 0x74. Keys without a counterpart give 0,
// which Forward ignores.
UINT VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<UINT>(0x70 /* VK_F1 */ + (key - SDLK_F1));
    switch (key) {
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    default:
        return 0;
    }
}

// Sets button only when it returns true; other buttons are dropped by the caller.
bool ButtonOf(Uint8 sdlButton, HeadlessDesktop::enMouseButton& button) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        button = HeadlessDesktop::enMouseButtonLeft;
        return true;
    case SDL_BUTTON_RIGHT:
        button = HeadlessDesktop::enMouseButtonRight;
        return true;
    case SDL_BUTTON_MIDDLE:
        button = HeadlessDesktop::enMouseButtonMiddle;
        return true;
    default:
        return false;
    }
}

// Mouse coordinates arrive in window pixels; the presenter maps them to the
// screen's.
void MoveMouse(const ISdlPresenter& presenter, int x, int y) {
    POINT at = presenter.ToScreen(x, y);
    HeadlessDesktop::MouseMove(at.x, at.y);
}

void Forward(const SDL_Event& event, const ISdlPresenter& presenter) {
    HeadlessDesktop::enMouseButton button;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        MoveMouse(presenter, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!ButtonOf(event.button.button, button)) break;
        // The pointer is moved first so that the press lands at this event's position, even if no
        // motion event came before it.
        MoveMouse(presenter, event.button.x, event.button.y);
        HeadlessDesktop::MouseDown(button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (!ButtonOf(event.button.button, button)) break;
        MoveMouse(presenter, event.button.x, event.button.y);
        HeadlessDesktop::MouseUp(button);
        break;
    case SDL_KEYDOWN:
        // SDL reports a held key as repeated SDL_KEYDOWN events, and the repeats are passed on as
        // well.
        if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) HeadlessDesktop::KeyDown(vk);
        break;
    case SDL_KEYUP:
        if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) HeadlessDesktop::KeyUp(vk);
        break;
    default:
        break;
    }
}

// The presenter for `wanted` on a new window; null (window destroyed) when
// that path cannot show it.
std::unique_ptr<ISdlPresenter> OpenWindow(const std::string& title, SIZE size, enPresentPath wanted,
                                          SDL_Window*& window) {
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.cx, size.cy,
                              SDL_WINDOW_RESIZABLE);
    if (!window) return nullptr;
    std::unique_ptr<ISdlPresenter> presenter(wanted == enPresentRenderer ? CreateRendererPresenter(window)
                                                                         : CreateSurfacePresenter(window));
    // On failure no window is left behind, so the caller can try again with another path. On
    // success the caller has to destroy the window.
    if (!presenter) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    return presenter;
}

// The display thread: every SDL call happens here. started gets 0 once the
// window is up, -1 when it cannot be opened.
void Run(const std::string& title, enPresentPath wanted, std::promise<int>* started) {
    DisplayState& state = State();
    // A window surface must be the window's own framebuffer (shared memory
    // on X11), not a texture of a renderer that may itself run in software.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError("SdlDisplay::Start() SDL cannot start video: ", SDL_GetError());
        started->set_value(-1);
        return;
    }
    if (wanted == enPresentAuto) {
        const enRendererGuess guess = GuessRenderer(CurrentRendererFacts());
        bool accelerated = guess == enRendererAccelerated;
        if (guess == enRendererUnknown && !ProbeRendererReleasingSoftware(accelerated)) {
            LogError("SdlDisplay::Start() SDL cannot start video again after its renderer probe: ", SDL_GetError());
            started->set_value(-1);
            return;
        }
        wanted = accelerated ? enPresentRenderer : enPresentWindowSurface;
    }
    SIZE size = HeadlessDesktop::GetScreenSize();
    SDL_Window* window = nullptr;
    std::unique_ptr<ISdlPresenter> presenter = OpenWindow(title, size, wanted, window);
    if (!presenter && wanted == enPresentRenderer) {
        wanted = enPresentWindowSurface;  // no renderer after all: the surface always works on X11
        presenter = OpenWindow(title, size, wanted, window);
    }
    if (!presenter) {
        LogError("SdlDisplay::Start() SDL cannot open a window: ", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        started->set_value(-1);
        return;
    }
    state.path = wanted;
    state.running = true;
    started->set_value(0);
    LogInfo("SdlDisplay::Start() showing the screen ", size.cx, "x", size.cy,
            wanted == enPresentRenderer ? " through the renderer" : " through the window surface");

    bool whole = true;
    while (!state.stop) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                state.closedByUser = true;
                state.stop = true;
            } else if (event.type == SDL_WINDOWEVENT) {
                whole = true;  // exposed or resized: show the picture again
            } else {
                Forward(event, *presenter);
            }
        }
        gdi::WindowGraphics::Instance().Compose([&](const gdi::Surface& screen, const RECT& changed) {
            if (presenter->Show(screen, changed, whole)) whole = false;
        });
        SDL_Delay(16);
    }
    presenter.reset();
    SDL_DestroyWindow(window);
    // Video only: the control's sound may hold SDL's audio open in the same process.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.path = enPresentAuto;
    state.running = false;
}

}  // namespace

int Start(const char* title, enPresentPath path) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // With a display already running, the title and path of this call are ignored.
    if (state.running) return 0;
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // finished one is joined first.
    if (state.thread.joinable()) state.thread.join();  // closed by the user earlier
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // One of the two variables is enough, and an empty one counts as unset.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        LogError("SdlDisplay::Start() no display (DISPLAY is not set): the screen stays headless");
        return -1;
    }
    // Reset before the thread starts; a stop flag left from the last run would end the new loop at
    // once.
    state.stop = false;
    state.closedByUser = false;
    std::promise<int> started;
    std::future<int> result = started.get_future();
    // The title is copied into a string for the thread. Passing the address of a local promise
    // works because result.get() waits until the thread has set it.
    state.thread = std::thread(Run, std::string(title ? title : "Quillet"), path, &started);
    if (result.get() != 0) {
        // After a failure the thread returns by itself; joining it here leaves the state ready for
        // another Start.
        state.thread.join();
        return -1;
    }
    return 0;
}

// Does nothing harmful when no thread exists. The lock is held through the join, so a concurrent
// Start waits until the window is gone. It must not be called on the display thread, which would
// then join itself.
void Stop() {
    DisplayState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.stop = true;
    if (state.thread.joinable()) state.thread.join();
}

bool IsRunning() { return State().running; }
enPresentPath PresentPath() { return State().path; }
bool ClosedByUser() { return State().closedByUser; }

}  // namespace SdlDisplay
