// Clear, scenes, vertex buffers and line strips of pre-transformed vertices.
#include <algorithm>

#include "D3d9Fixture.h"

using namespace d3d9test;

namespace {

// Draws on a small back buffer and compares single pixels and pixel counts with values worked out
// by hand. Vertices come from At, go to the device through Bind, which creates, fills and binds a
// vertex buffer, and are drawn by DrawStrip or by explicit calls between BeginScene and EndScene.
// Pixels are read back as one row after another, so (x, y) lies at y * width + x. DrawTest owns
// the current vertex buffer and releases it before the fixture counts the objects left alive.
struct Vertex {
    float x, y, z, rhw;
    DWORD color;
};
static_assert(sizeof(Vertex) == 20, "the overlay's vertex layout");

constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr uint32_t kBlack = 0xFF000000;

class DrawTest : public D3d9Fixture {
protected:
    // The buffer goes first, because the fixture's TearDown checks for unreleased objects and
    // would count it.
    void TearDown() override {
        if (m_buffer) m_buffer->Release();
        D3d9Fixture::TearDown();
    }

    // Fills a vertex buffer with `vertices`, binds it and sets the format.
    void Bind(const std::vector<Vertex>& vertices) {
        // Bind may run several times in a test; the reference to the previous buffer is dropped
        // before the pointer is overwritten.
        if (m_buffer) m_buffer->Release();
        m_buffer = nullptr;
        UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        ASSERT_EQ(m_device->CreateVertexBuffer(bytes, 0, kFvf, D3DPOOL_DEFAULT, &m_buffer, nullptr), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(m_buffer->Lock(0, bytes, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), bytes);
        ASSERT_EQ(m_buffer->Unlock(), D3D_OK);
        // The stride must match Vertex, or the second and later vertices would be read from the
        // wrong offset.
        ASSERT_EQ(m_device->SetStreamSource(0, m_buffer, 0, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(m_device->SetFVF(kFvf), D3D_OK);
    }

    // Clears to black, draws a strip of `segments` in a scene, reads the result.
    std::vector<uint32_t> DrawStrip(UINT segments) {
        // A strip of n segments uses n + 1 vertices, and clearing first makes every pixel that is
        // not black the work of this strip.
        EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
        EXPECT_EQ(m_device->BeginScene(), D3D_OK);
        EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, segments), D3D_OK);
        EXPECT_EQ(m_device->EndScene(), D3D_OK);
        return BackBuffer();
    }

    IDirect3DVertexBuffer9* m_buffer = nullptr;
};

// With rhw 1 the position is taken as already transformed, so x and y are pixels of the back
// buffer.
Vertex At(float x, float y, DWORD color) { return {x, y, 0.5f, 1.0f, color}; }

TEST_F(DrawTest, ClearFillsTheTargetOrItsRectangles) {
    MakeDevice(20, 10);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0xFF102030; }));

    // Right and bottom edges are excluded: the first rectangle covers x 2 to 4 and y 1 to 2, six
    // pixels, and the second keeps x 18 to 19 and y 8 to 9 of the 20x10 target, four pixels.
    D3DRECT rects[] = {{2, 1, 5, 3}, {18, 8, 40, 40}};  // the second one is clipped
    ASSERT_EQ(m_device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    pixels = BackBuffer();
    EXPECT_EQ(pixels[1 * 20 + 2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2 * 20 + 4], 0xFFFFFFFFu);
    // Row 3 is the excluded bottom edge of the first rectangle and keeps the earlier colour.
    EXPECT_EQ(pixels[3 * 20 + 4], 0xFF102030u);
    EXPECT_EQ(pixels[9 * 20 + 19], 0xFFFFFFFFu);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFFFFFFu), 3 * 2 + 2 * 2);

    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3DERR_INVALIDCALL)
        << "there is no depth buffer";
    // One rectangle is announced but none is given.
    EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3DERR_INVALIDCALL);
}

// A whole-buffer Clear may be written late, but whatever follows it must
// see its colour wherever that follow-up does not cover every pixel.
TEST_F(DrawTest, AClearShowsUnderWhatFollowsIt) {
    const uint32_t red = 0xFFFF0000, white = 0xFFFFFFFF;
    enum enFollowUp { enStretchLeftHalf, enStretchWhole, enPartialClear, enLine };
    struct Case {
        const char* what;
        enFollowUp followUp;
        // Of 192 pixels the left half hides 96, while the 2x2 square and the line from x 0 to 3
        // hide 4 each and leave 188.
        long redPixels;  // of the 16x12 buffer
    } cases[] = {
        {"a stretch onto the left half", enStretchLeftHalf, 8 * 12},
        {"a stretch onto the whole buffer", enStretchWhole, 0},
        {"a clear of one rectangle", enPartialClear, 16 * 12 - 4},
        {"a line", enLine, 16 * 12 - 4},
    };
    // Every case gets its own device, so no clear or drawing from the case before can affect the
    // count.
    for (const Case& c : cases) {
        MakeDevice(16, 12);
        IDirect3DSurface9* picture = MakeYv12(8, 8);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(picture->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
        // Luma 128 with neutral chroma comes out as a grey near 130, which cannot be mistaken for
        // red.
        PaintColumns(locked, 8, 0, 8, 128, 128, 128);  // grey
        ASSERT_EQ(picture->UnlockRect(), D3D_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

        // The buffer is not read before the follow-up, since reading could itself force a delayed
        // clear to be written and hide a mistake.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, red, 1.0f, 0), D3D_OK);
        const RECT leftHalf = {0, 0, 8, 12};
        const D3DRECT square = {1, 1, 3, 3};
        switch (c.followUp) {
        case enStretchLeftHalf:
            EXPECT_EQ(m_device->StretchRect(picture, nullptr, backBuffer, &leftHalf, D3DTEXF_LINEAR), D3D_OK);
            break;
        case enStretchWhole:
            EXPECT_EQ(m_device->StretchRect(picture, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3D_OK);
            break;
        case enPartialClear:
            EXPECT_EQ(m_device->Clear(1, &square, D3DCLEAR_TARGET, white, 1.0f, 0), D3D_OK);
            break;
        case enLine:
            Bind({At(0, 0, white), At(4, 0, white)});
            EXPECT_EQ(m_device->BeginScene(), D3D_OK);
            EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1), D3D_OK);
            EXPECT_EQ(m_device->EndScene(), D3D_OK);
            break;
        }
        std::vector<uint32_t> pixels = BackBuffer();
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), red), c.redPixels) << c.what;
        // The count alone would also fit a picture on the right half; the corner pixel shows that
        // it landed on the left.
        if (c.followUp == enStretchLeftHalf) {
            EXPECT_NE(pixels[0], red) << c.what;
        }

        // Everything made in this pass is released and the members are set to null, because
        // MakeDevice overwrites m_device and both Bind and TearDown release whatever m_buffer
        // holds.
        backBuffer->Release();
        picture->Release();
        if (m_buffer) m_buffer->Release();
        m_buffer = nullptr;
        m_device->Release();
        m_device = nullptr;
    }
}

TEST_F(DrawTest, ScenesDoNotNest) {
    MakeDevice(8, 8);
    Bind({At(0, 0, 0xFFFFFFFF), At(4, 0, 0xFFFFFFFF)});
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1), D3DERR_INVALIDCALL) << "drawing needs a scene";
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    // The refused second BeginScene leaves the first scene open, so the EndScene after it still
    // succeeds.
    EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(DrawTest, VertexBufferLocksRanges) {
    MakeDevice(8, 8);
    ASSERT_EQ(m_device->CreateVertexBuffer(100, 0, kFvf, D3DPOOL_DEFAULT, &m_buffer, nullptr), D3D_OK);
    void* whole = nullptr;
    void* part = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(m_buffer->Lock(0, 0, &whole, 0), D3D_OK);
    ASSERT_EQ(m_buffer->Lock(40, 20, &part, 0), D3D_OK) << "locks nest";
    // Both locks point into the same storage, 40 bytes apart.
    EXPECT_EQ(static_cast<BYTE*>(part) - static_cast<BYTE*>(whole), 40);
    EXPECT_EQ(m_buffer->Unlock(), D3D_OK);
    EXPECT_EQ(m_buffer->Unlock(), D3D_OK);
    // Two locks allow two unlocks; the third has nothing left to undo.
    EXPECT_EQ(m_buffer->Unlock(), D3DERR_INVALIDCALL);
    // 90 + 20 passes the end at 100, and an offset of 100 leaves no byte to lock.
    EXPECT_EQ(m_buffer->Lock(90, 20, &part, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_buffer->Lock(100, 0, &part, 0), D3DERR_INVALIDCALL);

    IDirect3DVertexBuffer9* none = nullptr;
    EXPECT_EQ(m_device->CreateVertexBuffer(0, 0, kFvf, D3DPOOL_DEFAULT, &none, nullptr), D3DERR_INVALIDCALL);
    // The hook stays set here; the fixture's TearDown resets it for the next test.
    D3d9Test_SetFailure(enD3d9FailCreateVertexBuffer, true);
    EXPECT_EQ(m_device->CreateVertexBuffer(40, 0, kFvf, D3DPOOL_DEFAULT, &none, nullptr), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(none, nullptr);
}

// Pixel centres are on integer coordinates; each segment covers its first
// vertex up to, not including, its last.
TEST_F(DrawTest, LineStripLandsOnTheExpectedPixels) {
    MakeDevice(16, 12);
    const DWORD red = 0xFFFF0000;
    // The last vertex (4.4, 9.6) rounds to pixel (4, 10), so the third segment runs diagonally
    // from (8, 6) and stops at (5, 9).
    Bind({At(2, 2, red), At(8, 2, red), At(8, 6, red), At(4.4f, 9.6f, red)});
    std::vector<uint32_t> pixels = DrawStrip(3);
    std::vector<std::pair<int, int>> expected;
    // Corners belong to the segment that starts there: (8, 2) is drawn by the second and (8, 6) by
    // the third, and no pixel is listed twice. That makes 7 + 4 + 3 = 14.
    for (int x = 2; x <= 8; ++x)
        expected.push_back({x, 2});
    for (int y = 3; y <= 6; ++y)
        expected.push_back({8, y});
    for (int i = 1; i <= 3; ++i)
        expected.push_back({8 - i, 6 + i});  // the diagonal to (4, 10), end excluded
    for (auto [x, y] : expected)
        EXPECT_EQ(pixels[y * 16 + x], red) << x << "," << y;
    // The total catches stray red pixels that the checks one by one would miss.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), red), static_cast<long>(expected.size()));
    EXPECT_EQ(pixels[10 * 16 + 4], kBlack) << "the strip's last vertex is not drawn";
}

// Rows of one colour are filled in one go; in either direction they cover
// the first vertex and not the last, like any other segment.
TEST_F(DrawTest, LineListRowsCoverFirstToLastExcluded) {
    MakeDevice(16, 4);
    const DWORD red = 0xFFFF0000;
    // Each pair is a row of its own: 2 to 6 covers 2..5, 9 back to 4 covers 9..5, 3.6 rounds to 4
    // and runs off the left edge, covering 4..0, and 14 to 40 is cut at 15.
    Bind({At(2, 0, red), At(6, 0, red), At(9, 1, red), At(4, 1, red), At(3.6f, 2, red), At(-5, 2, red), At(14, 3, red),
          At(40, 3, red)});
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINELIST, 0, 4), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    std::vector<uint32_t> pixels = BackBuffer();
    const char* expected[] = {"..rrrr..........", ".....rrrrr......", "rrrrr...........", "..............rr"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixels[y * 16 + x] == red, expected[y][x] == 'r') << x << "," << y;
}

TEST_F(DrawTest, LineColourComesFromTheVertices) {
    MakeDevice(16, 4);
    // The second segment starts and ends on the same pixel and so draws nothing, which leaves x 10
    // black.
    Bind({At(0, 1, 0xFF00FF00), At(10, 1, 0xFF00FF00), At(10, 1, 0xFF0000FF)});
    std::vector<uint32_t> pixels = DrawStrip(2);
    EXPECT_EQ(pixels[16 + 0], 0xFF00FF00u);
    EXPECT_EQ(pixels[16 + 9], 0xFF00FF00u);
    EXPECT_EQ(pixels[16 + 10], kBlack);

    Bind({At(0, 1, 0xFF000000), At(10, 1, 0xFFC8C8C8)});  // interpolated along the line
    pixels = DrawStrip(1);
    EXPECT_EQ(pixels[16 + 0], 0xFF000000u);
    // Each channel goes from 0 to 200 over ten pixels, so x 5 is halfway, at 100, with one step
    // allowed for rounding.
    EXPECT_NEAR(static_cast<int>(pixels[16 + 5] & 0xff), 100, 1);
}

TEST_F(DrawTest, LinesAreClippedToTheTarget) {
    MakeDevice(16, 8);
    const DWORD white = 0xFFFFFFFF;
    // Only the first segment crosses the target, filling row 3. The last vertex lies beyond the
    // range of a 32-bit integer, so clipping cannot rely on converting the coordinates first.
    Bind({At(-1000, 3, white), At(1000, 3, white), At(1000, -50, white), At(-3e9f, 5e9f, white)});
    std::vector<uint32_t> pixels = DrawStrip(3);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(pixels[3 * 16 + x], white) << x;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), white), 16);
}

TEST_F(DrawTest, DrawPrimitiveChecksItsInputs) {
    MakeDevice(16, 8);
    Bind({At(0, 0, 0xFFFFFFFF), At(4, 0, 0xFFFFFFFF)});
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 0), D3D_OK) << "a one-point strip draws nothing";
    // Two segments need three vertices and the buffer holds two; starting at vertex 1 leaves a
    // single one for the next call.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 2), D3DERR_INVALIDCALL) << "beyond the buffer";
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_NOTAVAILABLE);
    // The short stride is accepted when set and refused when drawing.
    ASSERT_EQ(m_device->SetStreamSource(0, m_buffer, 0, 12), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1), D3DERR_INVALIDCALL) << "stride below the vertex size";
    ASSERT_EQ(m_device->SetStreamSource(0, m_buffer, 0, 20), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1), D3DERR_NOTAVAILABLE) << "vertices needing transformation";
    ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    // The usable format is restored so that the missing stream is the one reason left for the
    // refusal.
    ASSERT_EQ(m_device->SetFVF(kFvf), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1), D3DERR_INVALIDCALL) << "no stream";
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->SetStreamSource(1, m_buffer, 0, 20), D3DERR_INVALIDCALL);
}

}  // namespace
