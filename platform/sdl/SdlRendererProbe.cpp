#include "SdlRendererProbe.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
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

enRendererGuess GuessRenderer(const RendererFacts& facts) {
    if (facts.presentOverride) {
        if (std::strcmp(facts.presentOverride, "surface") == 0) return enRendererSoftware;
        if (std::strcmp(facts.presentOverride, "renderer") == 0) return enRendererAccelerated;
    }
    if (facts.sdlRenderDriver && std::strcmp(facts.sdlRenderDriver, "software") == 0) return enRendererSoftware;
    if (!facts.gpuDeviceNode) return enRendererSoftware;
    if (facts.x11 && !facts.x11DirectRendering) return enRendererSoftware;
    return enRendererUnknown;
}

namespace {

bool HasGpuDeviceNode() {
    if (access("/dev/nvidia0", F_OK) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (const dirent* entry = readdir(dri))
        if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0)
            found = true;
    closedir(dri);
    return found;
}

// Asked on a connection of its own: the X extensions through which a client
// renders on the GPU directly.
bool X11OffersDirectRendering() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                        XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return direct;
}

}  // namespace

RendererFacts CurrentRendererFacts() {
    RendererFacts facts;
    facts.presentOverride = std::getenv("QUILLET_SDL_PRESENT");
    facts.sdlRenderDriver = std::getenv("SDL_RENDER_DRIVER");
    facts.gpuDeviceNode = HasGpuDeviceNode();
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.x11 = driver && std::strcmp(driver, "x11") == 0;
    // Only worth a connection when a GPU could be there at all.
    if (facts.x11 && facts.gpuDeviceNode) facts.x11DirectRendering = X11OffersDirectRendering();
    return facts;
}

namespace {

struct ProbeVerdict {
    bool accelerated = false;
    bool softwareOpenGl = false;  // the renderer made was OpenGL drawn in software
};

ProbeVerdict Probe() {
    ProbeVerdict verdict;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!probe) return verdict;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, 0)) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::string glRenderer;
        const bool isGl = info.name && std::strncmp(info.name, "opengl", 6) == 0;
        if (isGl) {
            // The renderer's context is current on this thread after its creation.
            typedef const unsigned char* (*GetString)(unsigned);
            auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
            if (text) glRenderer = reinterpret_cast<const char*>(text);
        }
        verdict.accelerated = !IsSoftwareRenderer(info.name, info.flags, isGl ? glRenderer.c_str() : nullptr);
        verdict.softwareOpenGl = isGl && !verdict.accelerated;
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(probe);
    return verdict;
}

}  // namespace

bool ProbeRendererReleasingSoftware(bool& accelerated) {
    const ProbeVerdict verdict = Probe();
    accelerated = verdict.accelerated;
    if (!verdict.softwareOpenGl) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace SdlDisplay
