#include "Compositor.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// The comparisons include equality, so rectangles that share just an edge count as touching:
// {0,0,10,10} and {10,0,20,10} merge into {0,0,20,10}.
bool Touches(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
constexpr size_t kMaxDamageRects = 8;
}  // namespace

Compositor::Compositor(int width, int height, uint32_t background) : m_background(background) { Resize(width, height); }

void Compositor::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps the framebuffer and its pending damage. The null test is for the
    // constructor, which calls this before a screen exists.
    if (m_screen && width == m_screen->m_surface.width && height == m_screen->m_surface.height) return;
    auto screen = std::make_shared<BitmapObject>();
    if (!screen->Allocate(width, height, 32, true)) return;
    m_screen = std::move(screen);
    // Old rectangles were clipped to the old size and could reach past a smaller framebuffer,
    // which Recompose would then write beyond.
    m_damage.clear();
    DamageAll();
}

void Compositor::DamageAll() { Damage(Screen().Bounds()); }

void Compositor::Damage(const RECT& rect) {
    // Clipping here keeps the stored rectangles inside the framebuffer; Recompose writes rows
    // without checking again.
    RECT add = Intersect(rect, Screen().Bounds());
    if (IsEmpty(add)) return;
    // Merge with every rectangle it touches, until none is left to merge.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < m_damage.size(); ++i) {
            if (Touches(m_damage[i], add)) {
                add = Union(add, m_damage[i]);
                m_damage.erase(m_damage.begin() + static_cast<ptrdiff_t>(i));
                merged = true;
                // The grown rectangle may now touch entries already passed, so the scan starts
                // over. With {0,0,10,10} and {20,0,30,20} stored, adding {5,15,25,25} misses the
                // first, merges with the second into {5,0,30,25}, and on the next pass takes in
                // the first as well.
                break;
            }
        }
    }
    m_damage.push_back(add);
    // Eight separate rectangles may stay; a ninth collapses the list into one bounding box, which
    // repaints more pixels but keeps the list short.
    if (m_damage.size() > kMaxDamageRects) {
        RECT all = m_damage.front();
        for (const RECT& r : m_damage)
            all = Union(all, r);
        m_damage.assign(1, all);
    }
}

RECT Compositor::Compose(const std::vector<ComposeLayer>& layers) {
    std::vector<LayerState> current;
    current.reserve(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const ComposeLayer& layer = layers[i];
        RECT visible = Intersect(Intersect(layer.screenRect, layer.clipRect), Screen().Bounds());
        current.push_back(
            LayerState{layer.key, visible, layer.surface.get(), layer.surface ? layer.surface->ShapeVersion() : 0, i});
    }
    // Windows that appeared, changed or went away.
    for (const LayerState& now : current) {
        auto before =
            std::find_if(m_previous.begin(), m_previous.end(), [&](const LayerState& s) { return s.key == now.key; });
        if (before == m_previous.end()) {
            Damage(now.visible);
        } else if (!SameRect(before->visible, now.visible) || before->surface != now.surface ||
                   before->shapeVersion != now.shapeVersion || before->index != now.index) {
            Damage(before->visible);
            Damage(now.visible);
        }
    }
    for (const LayerState& before : m_previous) {
        bool gone =
            std::none_of(current.begin(), current.end(), [&](const LayerState& s) { return s.key == before.key; });
        if (gone) Damage(before.visible);
    }
    // What was drawn into the surfaces. A layer this screen does not show
    // keeps its damage for the compositor that shows it; it is damaged whole
    // here when it comes into view.
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].surface || IsEmpty(current[i].visible)) continue;
        RECT drawn = layers[i].surface->TakeDamage();
        if (IsEmpty(drawn)) continue;
        const RECT& at = layers[i].screenRect;
        RECT onScreen{drawn.left + at.left, drawn.top + at.top, drawn.right + at.left, drawn.bottom + at.top};
        Damage(Intersect(onScreen, current[i].visible));
    }
    m_previous = std::move(current);

    RECT recomposed{0, 0, 0, 0};
    std::vector<RECT> areas;
    areas.swap(m_damage);
    for (const RECT& area : areas) {
        Recompose(area, layers);
        recomposed = Union(recomposed, area);
    }
    return recomposed;
}

void Compositor::Recompose(const RECT& area, const std::vector<ComposeLayer>& layers) {
    // Start at the highest window that covers the area whole.
    size_t start = 0;
    bool covered = false;
    // Searches from the top down. Testing before the decrement lets the unsigned index stop at
    // zero without wrapping.
    for (size_t i = layers.size(); i-- > 0;) {
        const LayerState& state = m_previous[i];
        const ComposeLayer& layer = layers[i];
        // A shaped window may leave parts of its rectangle open, so lower windows still have to be
        // drawn.
        if (!layer.surface || layer.surface->Shape()) continue;
        // The surface can differ in size from screenRect, so just the pixels it really has count
        // as cover.
        RECT surfaceArea{layer.screenRect.left, layer.screenRect.top, layer.screenRect.left + layer.surface->Width(),
                         layer.screenRect.top + layer.surface->Height()};
        if (SameRect(Intersect(Intersect(state.visible, surfaceArea), area), area)) {
            start = i;
            covered = true;
            break;
        }
    }
    int width = area.right - area.left;
    // Without a covering window, some pixels of the area may belong to no layer and would keep
    // their old contents.
    if (!covered) {
        for (int y = area.top; y < area.bottom; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(m_screen->m_surface.Row(y)) + area.left;
            std::fill(row, row + width, m_background);
        }
    }
    std::vector<std::pair<int, int>> spans;
    for (size_t i = start; i < layers.size(); ++i) {
        const ComposeLayer& layer = layers[i];
        if (!layer.surface || layer.surface->Width() == 0) continue;
        const Surface& pixels = layer.surface->Bitmap()->m_surface;
        int ox = layer.screenRect.left, oy = layer.screenRect.top;
        // Also clipping to the bitmap's own size keeps y - oy and the column offsets below within
        // its pixels.
        RECT part =
            Intersect(Intersect(m_previous[i].visible, area), RECT{ox, oy, ox + pixels.width, oy + pixels.height});
        if (IsEmpty(part)) continue;
        const std::optional<Region>& shape = layer.surface->Shape();
        for (int y = part.top; y < part.bottom; ++y) {
            uint8_t* to = m_screen->m_surface.Row(y);
            const uint8_t* from = pixels.Row(y - oy);
            if (!shape) {
                std::memcpy(to + part.left * 4, from + (part.left - ox) * 4,
                            static_cast<size_t>(part.right - part.left) * 4);
                continue;
            }
            spans.clear();
            shape->RowSpans(y - oy, spans);
            for (const auto& span : spans) {
                // Spans are relative to the window and end before their second value. With ox 100,
                // span 5 to 20 and a part from 110 to 115, columns 110 to 114 are copied from
                // surface column 10 onwards. A span outside the part gives right <= left and is
                // skipped.
                int left = std::max<int>(span.first + ox, part.left),
                    right = std::min<int>(span.second + ox, part.right);
                if (right > left)
                    std::memcpy(to + left * 4, from + (left - ox) * 4, static_cast<size_t>(right - left) * 4);
            }
        }
    }
}

}  // namespace gdi
