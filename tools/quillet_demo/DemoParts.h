#pragma once
// Stand-ins for the adapter and the video window, so the facade can be shown
// working on its own: the adapter plays a 3-second "stream" by posting the
// notices a real one would post from its worker thread.
#include <memory>

#include "IControlFactory.h"

std::unique_ptr<IControlFactory> CreateDemoFactory();
