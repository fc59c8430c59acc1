// The compositor's incremental work: only what was drawn, moved or exposed
// is recomposed, and the result matches a full recomposition.
#include "Compositor.h"
#include "GdiTestUtil.h"

namespace {

using gdi::ComposeLayer;
using gdi::Compositor;
using gdi::WindowSurface;

uint32_t ScreenAt(const Compositor& compositor, int x, int y) {
    return reinterpret_cast<const uint32_t*>(compositor.Screen().Row(y))[x] & 0xFFFFFF;
}

void Paint(WindowSurface& surface, const RECT& rect, uint32_t rgb) {
    // Draw as a DC would: through the bitmap, telling the damage callback.
    gdi::GdiGuard guard(gdi::GdiLock());
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::vector<uint32_t> row(rect.right - rect.left, rgb);
        surface.Bitmap()->m_surface.WriteRow(y, rect.left, rect.right - rect.left, row.data());
    }
    surface.OnSurfaceDamage(rect);
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GdiCompositor, RecomposesOnlyDrawnMovedAndExposedAreas) {
    Compositor compositor(200, 100, 0x000000);
    auto back = std::make_shared<WindowSurface>(), front = std::make_shared<WindowSurface>();
    back->Resize(200, 100);
    front->Resize(40, 30);
    Paint(*back, RECT{0, 0, 200, 100}, 0x112233);
    Paint(*front, RECT{0, 0, 40, 30}, 0xAABBCC);
    std::vector<ComposeLayer> layers = {{back.get(), {0, 0, 200, 100}, {0, 0, 200, 100}, back},
                                        {front.get(), {10, 10, 50, 40}, {0, 0, 200, 100}, front}};
    gdi::GdiGuard guard(gdi::GdiLock());
    EXPECT_TRUE(Same(compositor.Compose(layers), RECT{0, 0, 200, 100})) << "first frame: everything";
    EXPECT_EQ(ScreenAt(compositor, 10, 10), 0xAABBCCu);
    EXPECT_EQ(ScreenAt(compositor, 50, 40), 0x112233u);
    EXPECT_TRUE(gdi::IsEmpty(compositor.Compose(layers))) << "nothing changed, nothing recomposed";

    Paint(*front, RECT{5, 5, 10, 8}, 0x00FF00);
    EXPECT_TRUE(Same(compositor.Compose(layers), RECT{15, 15, 20, 18})) << "only the drawn area";
    EXPECT_EQ(ScreenAt(compositor, 15, 15), 0x00FF00u);

    // Drawing into the covered part of the back window changes nothing visible.
    Paint(*back, RECT{20, 20, 30, 30}, 0xFF0000);
    compositor.Compose(layers);
    EXPECT_EQ(ScreenAt(compositor, 25, 25), 0xAABBCCu);

    // Moving the front window exposes the back window's newer pixels.
    layers[1].screenRect = RECT{100, 50, 140, 80};
    RECT moved = compositor.Compose(layers);
    EXPECT_LE(moved.left, 10);
    EXPECT_GE(moved.right, 140);
    EXPECT_EQ(ScreenAt(compositor, 25, 25), 0xFF0000u);
    EXPECT_EQ(ScreenAt(compositor, 100, 50), 0xAABBCCu);

    // Removing a window shows what lies below; a full recomposition agrees.
    layers.pop_back();
    compositor.Compose(layers);
    EXPECT_EQ(ScreenAt(compositor, 100, 50), 0x112233u);
    std::vector<uint32_t> incremental(reinterpret_cast<const uint32_t*>(compositor.Screen().bits),
                                      reinterpret_cast<const uint32_t*>(compositor.Screen().bits) + 200 * 100);
    compositor.DamageAll();
    compositor.Compose(layers);
    for (int i = 0; i < 200 * 100; ++i)
        ASSERT_EQ(incremental[i], reinterpret_cast<const uint32_t*>(compositor.Screen().bits)[i]) << "pixel " << i;
}

}  // namespace
