#pragma once
// Whether SDL's renderer on this machine is accelerated by a GPU or only
// drawn in software (SDL's software renderer, or OpenGL by llvmpipe,
// softpipe or swrast when there is no GPU). Where the machine tells it (no
// GPU device, an X server without direct rendering, the environment) it is
// decided without a probe, which loads an OpenGL stack and its threads into
// the process for its length. Display thread only, after SDL's video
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
// it and frees both: `accelerated` false when it is drawn in software or
// none can be made. A renderer drawn by OpenGL in software loaded that stack
// only to learn it (the window surface will show the screen), and the
// stack's driver keeps its screen, with the screen's threads, while the X
// connection it was made on stays open: SDL's video subsystem is then
// started again, which closes that connection, so the driver ends its
// threads and is unloaded. The loader libraries stay mapped (SDL never
// unloads the OpenGL library on X11, whose X connections it hooks, and
// LLVM, which the software driver links, is marked never to be unloaded).
// False when video does not start again (SDL's error says why; the
// subsystem is then stopped).
bool ProbeRendererReleasingSoftware(bool& accelerated);

}  // namespace SdlDisplay
