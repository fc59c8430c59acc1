#include "SdlDisplay.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "WindowGraphics.h"

namespace SdlDisplay {

namespace {

// Owned by the module; m_lock guards thread start and stop.
struct DisplayState {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> closedByUser{false};
};
DisplayState& State() {
    static auto* state = new DisplayState;
    return *state;
}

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

// Mouse coordinates arrive in screen pixels (the renderer's logical size).
void Forward(const SDL_Event& event) {
    HeadlessDesktop::enMouseButton button;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        HeadlessDesktop::MouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!ButtonOf(event.button.button, button)) break;
        HeadlessDesktop::MouseMove(event.button.x, event.button.y);
        HeadlessDesktop::MouseDown(button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (!ButtonOf(event.button.button, button)) break;
        HeadlessDesktop::MouseMove(event.button.x, event.button.y);
        HeadlessDesktop::MouseUp(button);
        break;
    case SDL_KEYDOWN:
        if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) HeadlessDesktop::KeyDown(vk);
        break;
    case SDL_KEYUP:
        if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) HeadlessDesktop::KeyUp(vk);
        break;
    default:
        break;
    }
}

void DestroyAll(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();  // all of SDL: this display is its only user
}

// The display thread: every SDL call happens here. started gets 0 once the
// window is up, -1 when it cannot be opened.
void Run(const std::string& title, std::promise<int>* started) {
    DisplayState& state = State();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError("SdlDisplay::Start() SDL cannot start video: ", SDL_GetError());
        started->set_value(-1);
        return;
    }
    SIZE size = HeadlessDesktop::GetScreenSize();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.cx,
                                          size.cy, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        LogError("SdlDisplay::Start() SDL cannot open a window: ", SDL_GetError());
        DestroyAll(window, nullptr, nullptr);
        started->set_value(-1);
        return;
    }
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    state.running = true;
    started->set_value(0);
    LogInfo("SdlDisplay::Start() showing the screen ", size.cx, "x", size.cy);

    bool present = true;
    while (!state.stop) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                state.closedByUser = true;
                state.stop = true;
            } else if (event.type == SDL_WINDOWEVENT) {
                present = true;  // exposed or resized: show the picture again
            } else {
                Forward(event);
            }
        }
        gdi::WindowGraphics::Instance().Compose([&](const gdi::Surface& screen, const RECT& changed) {
            RECT update = changed;
            if (!texture || screen.width != textureWidth || screen.height != textureHeight) {
                if (texture) SDL_DestroyTexture(texture);
                // B,G,R,X: GDI leaves the fourth byte 0, which is no transparency.
                texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                            screen.height);
                if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
                textureWidth = screen.width;
                textureHeight = screen.height;
                SDL_RenderSetLogicalSize(renderer, screen.width, screen.height);
                update = screen.Bounds();
            }
            if (!texture || gdi::IsEmpty(update)) return;
            SDL_Rect rect{update.left, update.top, update.right - update.left, update.bottom - update.top};
            SDL_UpdateTexture(texture, &rect, screen.Row(update.top) + update.left * 4, screen.stride);
            present = true;
        });
        if (present && texture) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            present = false;
        }
        SDL_Delay(16);
    }
    DestroyAll(window, renderer, texture);
    state.running = false;
}

}  // namespace

int Start(const char* title) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.running) return 0;
    if (state.thread.joinable()) state.thread.join();  // closed by the user earlier
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        LogError("SdlDisplay::Start() no display (DISPLAY is not set): the screen stays headless");
        return -1;
    }
    state.stop = false;
    state.closedByUser = false;
    std::promise<int> started;
    std::future<int> result = started.get_future();
    state.thread = std::thread(Run, std::string(title ? title : "Quillet"), &started);
    if (result.get() != 0) {
        state.thread.join();
        return -1;
    }
    return 0;
}

void Stop() {
    DisplayState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.stop = true;
    if (state.thread.joinable()) state.thread.join();
}

bool IsRunning() { return State().running; }
bool ClosedByUser() { return State().closedByUser; }

}  // namespace SdlDisplay
