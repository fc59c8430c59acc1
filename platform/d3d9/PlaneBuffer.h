#pragma once
// An aligned 4:2:0 picture in memory, kept for the next call of the same
// size: the scaled planes between scaling and conversion. Owned by one
// stretcher, used under its device's serialisation.
#include <memory>

#include "SwscaleImageConverter.h"

namespace d3d9 {

class PlaneBuffer {
public:
    // The planes at this size (made anew when the size changed); an empty
    // view when there is no memory for them.
    ImageView Planes(int width, int height);

private:
    struct FreeBytes {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t, FreeBytes> m_bytes;
    ImageView m_view;
};

}  // namespace d3d9
