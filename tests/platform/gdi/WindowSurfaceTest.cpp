// A window's pixels before it paints: black, never the erase colour, and a
// size that cannot be allocated leaves an empty surface instead of a crash.
#include "WindowSurface.h"

#include <gtest/gtest.h>

namespace {

using gdi::WindowSurface;

uint32_t At(const WindowSurface& surface, int x, int y) {
    return reinterpret_cast<const uint32_t*>(surface.Bitmap()->m_surface.Row(y))[x] & 0xFFFFFF;
}

TEST(GdiWindowSurface, StartsBlackKeepsWhatFitsAndRefusesWhatCannotBeHad) {
    WindowSurface surface;
    gdi::GdiGuard guard(gdi::GdiLock());
    surface.Resize(40, 30);
    EXPECT_EQ(At(surface, 0, 0), 0u);
    EXPECT_EQ(At(surface, 39, 29), 0u);
    reinterpret_cast<uint32_t*>(surface.Bitmap()->m_surface.Row(5))[5] = 0x123456;
    surface.Resize(80, 60);
    EXPECT_EQ(At(surface, 5, 5), 0x123456u) << "kept";
    EXPECT_EQ(At(surface, 79, 59), 0u) << "the new area is black";

    for (const auto& size : {std::make_pair(40000, 10), std::make_pair(10, 32768)}) {
        surface.Resize(size.first, size.second);
        EXPECT_EQ(surface.Width(), 0);
        EXPECT_EQ(surface.Bitmap()->m_surface.bits, nullptr);
    }
    surface.Resize(20, 10);
    EXPECT_EQ(At(surface, 19, 9), 0u) << "usable again";
}

}  // namespace
