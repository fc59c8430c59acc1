#pragma once
// Whether SDL's renderer on this machine is accelerated by a GPU or only
// drawn in software (SDL's software renderer, or OpenGL by llvmpipe,
// softpipe or swrast when there is no GPU). Display thread only, after SDL's
// video subsystem has started.
#include <SDL.h>

namespace SdlDisplay {

// True for a renderer of this SDL name and flags whose OpenGL renderer
// string (null when it is not an OpenGL renderer) names a software one.
bool IsSoftwareRenderer(const char* name, Uint32 flags, const char* glRenderer);

// Makes the renderer SDL would pick on a hidden window of its own, looks at
// it and frees both; false when none can be made.
bool HasAcceleratedRenderer();

}  // namespace SdlDisplay
