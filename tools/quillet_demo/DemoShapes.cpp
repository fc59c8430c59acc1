#include "DemoShapes.h"

#include "DemoHostRun.h"

std::string ShapesScript(const std::string& shots) {
    // Each input is followed by a few pictures, so that the line follows
    // visibly; event 10 is a finished shape.
    return "# Shapes: a rectangle by click, move, click.\n"
           "1 DrawRect1\n"
           "click 100 60\nsleep 120\n"
           "move 200 140\nsleep 120\n"
           "move 300 200\nsleep 120\n"
           "click 300 200\nsleep 120\n"
           "wait 1 event 10 5s\n"
           "# A polygon by three clicks and a double click.\n"
           "1 DrawPolygon\n"
           "click 420 80\nsleep 120\n"
           "click 650 120\nsleep 120\n"
           "click 600 300\nsleep 120\n"
           "dblclick 450 260\nsleep 120\n"
           "wait 1 event 10 5s\n"
           "1 StopDraw\n"
           "# One host shape, in picture pixels.\n"
           "1 PushMultiShape \"[[40,260],[300,260],[300,340],[40,340],[40,260]]\"\n"
           "sleep 300\n"
           "screenshot " +
           ScriptWord(shots + "/3-shapes.png") +
           "\n"
           "1 ClearShape\n";
}
