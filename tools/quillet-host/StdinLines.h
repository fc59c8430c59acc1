#pragma once
// Lines from standard input without blocking the thread that pumps the
// windows: Poll takes what has arrived, Next hands out whole lines.
//
// Threads: the container's thread only.
#include <string>

class StdinLines {
public:
    // Reads what standard input has now, without waiting. True when a whole
    // line is buffered or the input has ended.
    bool Poll();
    // The next whole line (without its line end); false when none is buffered.
    // At the end of input the last, unterminated line counts as whole.
    bool Next(std::string* line);
    // True once the input has ended and every line was handed out.
    bool Ended() const { return m_eof && m_buffer.empty(); }

private:
    std::string m_buffer;
    bool m_eof = false;
};
