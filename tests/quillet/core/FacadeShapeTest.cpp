// Shape methods and the WM_SHAPE_NOTIFY handler of the control.
#include "FacadeFixture.h"
#include "ShapeText.h"

using namespace facadetest;

namespace {
// Follows a shape from the video window to the picture and the host. A test places points in the
// fake window and Shape posts WM_SHAPE_NOTIFY, with 0 for a shape still being drawn and 1 for a
// finished one. The control scales the points from window to picture pixels, then shows them as a
// drawing line or adds the shape and fires its text as an event. PushMultiShape takes the same
// text back, and the last two tests check the parser and formatter without a control.
PointList Rect(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }
}  // namespace

class FacadeShapeTest : public FacadeFixture {
protected:
    void Shape(WPARAM finished) {
        PostMessageW(ctrl->GetHwnd(), WM_SHAPE_NOTIFY, finished, 0);
        Pump();
    }
    // The fixture owns the string and frees it in TearDown, so a test may pass the result straight
    // into a call and must not free it.
    BSTR Text(const char16_t* text) { return m_texts.emplace_back(SysAllocString(text)); }
    void TearDown() override {
        for (BSTR t : m_texts)
            SysFreeString(t);
        FacadeFixture::TearDown();
    }

private:
    std::vector<BSTR> m_texts;
};

TEST_F(FacadeShapeTest, MethodsNeedAShownPicture) {
    using Method = HRESULT (CQuilletCtrl::*)();
    // Member pointers let the same list run twice, once while idle and once after the end, where
    // each method must refuse.
    const Method methods[] = {&CQuilletCtrl::DrawRect1, &CQuilletCtrl::DrawRect, &CQuilletCtrl::DrawPolygon,
                              &CQuilletCtrl::StopDraw, &CQuilletCtrl::ClearShape};
    for (Method m : methods)
        EXPECT_EQ(S_FALSE, (ctrl.get()->*m)());  // idle
    EXPECT_EQ(S_FALSE, ctrl->PushMultiShape(Text(u"[[0,0],[9,0],[9,9],[0,9],[0,0]]")));

    StartPlaying(MODE_VOD);
    // ClearShape is checked apart because it has no draw mode to compare. StopDraw comes last and
    // must bring the mode back from polygon to none.
    const std::pair<Method, int> modeSetters[] = {{&CQuilletCtrl::DrawRect1, DrawModeRect},
                                                  {&CQuilletCtrl::DrawRect, DrawModeQuad},
                                                  {&CQuilletCtrl::DrawPolygon, DrawModePolygon},
                                                  {&CQuilletCtrl::StopDraw, DrawModeNone}};
    for (const auto& [method, mode] : modeSetters) {
        EXPECT_EQ(S_OK, (ctrl.get()->*method)());
        EXPECT_EQ(mode, factory->window->drawMode);
    }
    EXPECT_EQ(S_OK, ctrl->ClearShape());
    EXPECT_EQ(S_FALSE, ctrl->PushMultiShape(nullptr));

    Post(NOTIFY_END);
    for (Method m : methods)
        EXPECT_EQ(S_FALSE, (ctrl.get()->*m)());  // ended
}

TEST_F(FacadeShapeTest, FinishedShapeIsScaledToThePictureAddedAndReported) {
    StartPlaying(MODE_VOD);
    auto rec = LastAdapter();
    rec->width = 1920;
    rec->height = 1080;
    RECT client{};
    GetClientRect(factory->window->hwnd, &client);
    // The expected points depend on this size: 1920 / 800 = 2.4 across and 1080 / 600 = 1.8 down,
    // so (100,50) becomes (240,90) and (300,200) becomes (720,360).
    ASSERT_EQ(800, client.right);
    ASSERT_EQ(600, client.bottom);

    factory->window->shapePoints = {{100, 50}, {300, 50}, {300, 200}};
    Shape(0);
    EXPECT_EQ((PointList{{240, 90}, {720, 90}, {720, 360}}), rec->drawingLine);
    EXPECT_TRUE(sink.events.empty());

    factory->window->shapePoints = Rect(100, 50, 300, 200);
    // Finishing does four things: it clears the drawing line, adds the scaled shape, empties the
    // window's points and fires one event.
    Shape(1);
    EXPECT_TRUE(rec->drawingLine.empty());
    ASSERT_EQ(1u, rec->shapes.size());
    EXPECT_EQ(Rect(240, 90, 720, 360), rec->shapes[0]);
    EXPECT_TRUE(factory->window->shapePoints.empty());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_SHAPE, sink.events[0].type);
    EXPECT_EQ("[[240,90],[720,90],[720,360],[240,360],[240,90]]", sink.events[0].desc);

    // The event's text handed back shows the same outline.
    BSTR back = SysAllocStringLen(nullptr, static_cast<UINT>(sink.events[0].desc.size()));
    // The string was allocated with its length but no content. The event text holds only digits,
    // commas and brackets, so each char widens to one UTF-16 unit.
    for (size_t i = 0; i < sink.events[0].desc.size(); ++i)
        back[i] = sink.events[0].desc[i];
    // Pushed text is already in picture pixels and is not scaled again: 240 stays 240.
    EXPECT_EQ(S_OK, ctrl->PushMultiShape(back));
    SysFreeString(back);
    ASSERT_EQ(2u, rec->shapes.size());
    EXPECT_EQ(rec->shapes[0], rec->shapes[1]);

    EXPECT_EQ(S_OK, ctrl->ClearShape());
    EXPECT_TRUE(rec->shapes.empty());
}

TEST_F(FacadeShapeTest, ShortOrUnscalableShapesAreDroppedSilently) {
    factory->window->shapePoints = Rect(1, 1, 5, 5);
    Shape(1);  // no adapter: nothing, the points stay
    EXPECT_EQ(5u, factory->window->shapePoints.size());

    StartPlaying(MODE_VOD);
    auto rec = LastAdapter();
    rec->width = 640;
    rec->height = 480;
    // Two points are below the minimum of five, so no shape is added, but the window's points are
    // still cleared.
    factory->window->shapePoints = {{5, 5}, {5, 5}};  // a double click as the first action
    Shape(1);
    EXPECT_TRUE(factory->window->shapePoints.empty());
    EXPECT_TRUE(rec->shapes.empty());

    // The video window shrank to nothing after the post.
    MoveWindow(factory->window->hwnd, 0, 0, 0, 0, FALSE);
    // A client area of 0 by 0 gives no ratio to scale by. The unfinished shape therefore sets no
    // drawing line, and the finished one only clears the points.
    factory->window->shapePoints = Rect(1, 1, 5, 5);
    Shape(0);
    Shape(1);
    EXPECT_TRUE(rec->shapes.empty());
    EXPECT_FALSE(rec->Called("SetDrawingLine"));
    EXPECT_TRUE(factory->window->shapePoints.empty());
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(FacadeShapeTest, PushMultiShapeAddsEachValidShape) {
    StartPlaying(MODE_VOD);
    auto rec = LastAdapter();
    // The semicolon separates two shapes. The first has five points and is added; the second has
    // two and is dropped without changing the result.
    EXPECT_EQ(S_OK, ctrl->PushMultiShape(Text(u"[[10,10],[200,10],[200,120],[10,120],[10,10]];[[0,0],[5,5]]")));
    ASSERT_EQ(1u, rec->shapes.size());
    EXPECT_EQ(Rect(10, 10, 200, 120), rec->shapes[0]);
    EXPECT_EQ(S_OK, ctrl->PushMultiShape(Text(u"garbage")));
    EXPECT_EQ(1u, rec->shapes.size());
}

TEST(ShapeTextTest, ParseKeepsShapesOfAtLeastFivePoints) {
    struct Case {
        const char* text;
        std::vector<PointList> shapes;
    };
    const PointList quad = Rect(0, 0, 9, 9);
    // A bad pair ends its segment, and the pairs before it count only if there are at least five.
    // So [a,5] after five good pairs leaves the quad, while 2147483648, one above the largest int,
    // leaves four pairs and no shape. Empty segments between semicolons are skipped.
    const Case cases[] = {
        {"[[0,0],[9,0],[9,9],[0,9],[0,0]]", {quad}},
        {"[[0,0],[9,0],[9,9],[0,0]]", {}},  // a closed triangle
        {";[[0,0],[9,0],[9,9],[0,9],[0,0]];;[[-1,+2],[3,4],[5,6],[7,8],[-1,2]]",
         {quad, {{-1, 2}, {3, 4}, {5, 6}, {7, 8}, {-1, 2}}}},
        {"[[1, 2],[9,0],[9,9],[0,9],[0,0]]", {}},  // a blank ends the segment at its first pair
        {"[[0,0],[9,0],[a,5],[0,9],[0,0]]", {}},   // two good pairs, then a bad one
        {"[[0,0],[9,0],[9,9],[0,9],[0,0],[a,5]]", {quad}},
        {"[[0,0],[9,0],[9,9],[0,9],[0,0],[7]]", {quad}},  // an item without comma is skipped
        {"[[0,0],[9,0],[9,9],[0,9],[2147483648,0]]", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shapes, ParseMultiShape(c.text)) << c.text;
}

// The formatter has no minimum of points: a single point is written, though the parser would not
// accept it back as a shape.
TEST(ShapeTextTest, FormatWritesBracketedPairsWithoutBlanks) {
    EXPECT_EQ("[[10,20],[30,40]]", FormatShapeText({{10, 20}, {30, 40}}));
    EXPECT_EQ("[[-5,0]]", FormatShapeText({{-5, 0}}));
}
