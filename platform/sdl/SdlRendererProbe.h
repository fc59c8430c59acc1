#pragma once
// Whether SDL's renderer on this machine is accelerated by a GPU or only
// drawn in software (SDL's software renderer, or OpenGL by llvmpipe,
// softpipe or swrast when there is no GPU). Where the machine tells it (no
// GPU device, an X server without direct rendering, the environment) it is
// decided without a probe, which would load an OpenGL stack and its threads
// into the process for good. Display thread only, after SDL's video
// subsystem has started.
#include <SDL.h>

namespace SdlDisplay {

// True for a renderer of this SDL name and flags whose OpenGL renderer
// string (null when it is not an OpenGL renderer) names a software one.
bool IsSoftwareRenderer(const char* name, Uint32 flags, const char* glRenderer);

enum enRendererGuess { enRendererUnknown, enRendererSoftware, enRendererAccelerated };

// What is known of the machine without loading any OpenGL stack.
struct RendererFacts {
    const char* presentOverride = nullptr;  // QUILLET_SDL_PRESENT: "surface" or "renderer"
    const char* sdlRenderDriver = nullptr;  // SDL_RENDER_DRIVER
    bool gpuDeviceNode = false;             // a /dev/dri or NVIDIA device node exists
    bool x11 = false;                       // SDL runs on an X server
    bool x11DirectRendering = false;        // that server offers DRI3 or DRI2
};

// The verdict those facts allow: software when there is no GPU device node,
// an X server without direct rendering or SDL's software driver asked for;
// either way when the environment says so; unknown otherwise (then only a
// probe can tell).
enRendererGuess GuessRenderer(const RendererFacts& facts);

// The facts of this process and machine (display thread, SDL video started).
RendererFacts CurrentRendererFacts();

// Makes the renderer SDL would pick on a hidden window of its own, looks at
// it and frees both; false when none can be made.
bool HasAcceleratedRenderer();

}  // namespace SdlDisplay
