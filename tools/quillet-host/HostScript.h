#pragma once
// The line script quillet-host runs. One command a line; blank lines and
// lines starting with '#' are skipped. Words are separated by blanks; a word
// in double quotes may hold blanks (\" and \\ inside stand for " and \).
//
//   <view> <Method> [argument ...]   calls the method of view <view> (1, 2,
//                                    ... in reading order of the grid) by
//                                    name through IDispatch; the arguments
//                                    are texts
//   wait <view> event <type> <time>  waits until the view has fired an
//                                    EventAction of that type that no
//                                    earlier wait took; fails after <time>
//   sleep <time>                     runs the message loop for <time>
//   move|click|dblclick <x> <y>      mouse input at screen pixel (x, y)
//   pixel <x> <y>                    prints "pixel x y r g b" of the screen
//   screenshot <file>                writes the screen as a PNG file
//   quit                             ends the script
// <time> is milliseconds, or a number followed by "ms" or "s".
#include <string>
#include <vector>

struct HostCommand {
    enum enKind { enCall, enWait, enSleep, enMove, enClick, enDoubleClick, enPixel, enScreenshot, enQuit };
    enKind kind = enQuit;
    int view = 0;                   // enCall, enWait
    std::string method;             // enCall
    std::vector<std::string> args;  // enCall
    long eventType = 0;             // enWait
    unsigned timeMs = 0;            // enWait, enSleep
    int x = 0;                      // enMove, enClick, enDoubleClick, enPixel
    int y = 0;
    std::string path;  // enScreenshot
};

// Parses one line. Returns false with an error message for a bad line;
// `skip` is set for blank and comment lines. Views must lie in 1..views.
bool ParseHostLine(const std::string& line, int views, HostCommand& command, bool& skip, std::string& error);
