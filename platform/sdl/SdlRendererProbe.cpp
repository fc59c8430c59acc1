/*
 * Makes the renderer that SDL picks by default on a hidden window and judges it by name, flags
 * and, for OpenGL, the driver's own renderer string. HasAcceleratedRenderer gathers these facts
 * and IsSoftwareRenderer decides on them without calling SDL.
 */
#include "SdlRendererProbe.h"

#include <cstring>
#include <string>

namespace SdlDisplay {

namespace {
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, the same in OpenGL and OpenGL ES
}  // namespace

bool IsSoftwareRenderer(const char* name, Uint32 flags, const char* glRenderer) {
    if (!name || std::strcmp(name, "software") == 0 || !(flags & SDL_RENDERER_ACCELERATED)) return true;
    if (!glRenderer) return false;
    // Matched as substrings, because drivers add details around the name, as in "llvmpipe (LLVM
    // 15.0.7, 256 bits)". The match is case-sensitive.
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(glRenderer, software)) return true;
    return false;
}

bool HasAcceleratedRenderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    bool accelerated = false;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, 0)) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::string glRenderer;
        // Six characters cover "opengl" as well as "opengles" and "opengles2".
        const bool isGl = info.name && std::strncmp(info.name, "opengl", 6) == 0;
        if (isGl) {
            // The renderer's context is current on this thread after its creation.
            typedef const unsigned char* (*GetString)(unsigned);
            auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
            // Copied, since the driver's string need not outlive the context.
            if (text) glRenderer = reinterpret_cast<const char*>(text);
        }
        accelerated = !IsSoftwareRenderer(info.name, info.flags, isGl ? glRenderer.c_str() : nullptr);
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(probe);
    return accelerated;
}

}  // namespace SdlDisplay
