#pragma once
// The container's line script. One command a line; blank lines and lines
// whose first non-blank character is '#' are ignored. Words are separated by
// blanks; a word in double quotes may hold blanks, with \" and \\ inside.
//
//   N METHOD [ARG...]          call METHOD of view N (1 = the first) with the texts ARG
//   wait N event TYPE TIMEOUT  pump until view N reports an EventAction of TYPE not yet
//                              waited for (each wait takes one such event); a timeout
//                              ends the script with a non-zero exit
//   click X Y | dblclick X Y | move X Y   left click, double click, move at screen X, Y
//   rclick X Y                 right click at screen X, Y
//   drag X1 Y1 X2 Y2           left button down at X1, Y1, moved to and released at X2, Y2
//   wheel X Y NOTCHES          the cursor to X, Y, the wheel turned NOTCHES (positive: away)
//   sleep DURATION             pump messages for that long
//   pixel X Y                  print the screen's pixel at X, Y as `pixel X Y R G B`
//   screenshot FILE            the whole window as a PNG file
//   quit                       end the script now
//
// DURATION and TIMEOUT: a whole number of milliseconds, or with a unit
// ("500ms", "10s").
#include <string>
#include <vector>

enum enScriptCommand {
    enScriptCall,
    enScriptWait,
    enScriptClick,
    enScriptDoubleClick,
    enScriptMove,
    enScriptRightClick,
    enScriptDrag,
    enScriptWheel,
    enScriptSleep,
    enScriptPixel,
    enScriptScreenshot,
    enScriptQuit,
    enScriptNothing,  // a blank or comment line
};

struct ScriptCommand {
    enScriptCommand kind = enScriptNothing;
    int line = 0;
    int view = 0;                   // call, wait
    std::string method;             // call
    std::vector<std::string> args;  // call
    long eventType = 0;             // wait
    unsigned ms = 0;                // wait (timeout), sleep
    int x = 0, y = 0;               // click, dblclick, move, pixel, rclick, drag (from), wheel
    int x2 = 0, y2 = 0;             // drag (to)
    int notches = 0;                // wheel
    std::string file;               // screenshot
};

// Parses one line (its number given for the error texts). 0 with *command
// filled, or -1 with *error = "line N: what is wrong".
int ParseScriptLine(const std::string& text, int line, ScriptCommand* command, std::string* error);
