// The accelerated path: the screen is a streaming texture that the renderer
// draws over the whole window (scaled to the window's size).
#include <memory>

#include "SdlPresenter.h"

namespace SdlDisplay {

namespace {

class SdlRendererPresenter : public ISdlPresenter {
public:
    explicit SdlRendererPresenter(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~SdlRendererPresenter() override {
        if (m_texture) SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }

    bool Show(const gdi::Surface& screen, const RECT& changed, bool whole) override {
        RECT update = changed;
        if (!m_texture || screen.width != m_width || screen.height != m_height) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            // B,G,R,X: GDI leaves the fourth byte 0, which is no transparency.
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                          screen.height);
            if (!m_texture) return false;
            SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
            m_width = screen.width;
            m_height = screen.height;
            // Mouse events then arrive in screen pixels, whatever the window's size.
            SDL_RenderSetLogicalSize(m_renderer, screen.width, screen.height);
            update = screen.Bounds();
        }
        if (!gdi::IsEmpty(update)) {
            SDL_Rect rect{update.left, update.top, update.right - update.left, update.bottom - update.top};
            SDL_UpdateTexture(m_texture, &rect, screen.Row(update.top) + update.left * 4, screen.stride);
        } else if (!whole) {
            return true;
        }
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
        return true;
    }

    POINT ToScreen(int x, int y) const override { return POINT{x, y}; }

private:
    SDL_Renderer* m_renderer;  // owned
    SDL_Texture* m_texture = nullptr;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

ISdlPresenter* CreateRendererPresenter(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    return renderer ? new SdlRendererPresenter(renderer) : nullptr;
}

}  // namespace SdlDisplay
