/*
 * Buffers standard input: Poll appends what has arrived and Next cuts lines off the front, so a
 * caller alternates them until Ended.
 */
#include "StdinLines.h"

#include <poll.h>
#include <unistd.h>

bool StdinLines::Poll() {
    while (!m_eof) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The zero timeout makes poll return at once; 0 means nothing is waiting.
        if (poll(&in, 1, 0) <= 0) break;
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            m_eof = true;  // end of input, or an error reading it
            break;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
    return m_eof || m_buffer.find('\n') != std::string::npos;
}

bool StdinLines::Next(std::string* line) {
    size_t end = m_buffer.find('\n');
    if (end == std::string::npos) {
        if (!m_eof || m_buffer.empty()) return false;
        end = m_buffer.size();
    }
    line->assign(m_buffer, 0, end);
    // Removes the newline too, if there is one.
    m_buffer.erase(0, end < m_buffer.size() ? end + 1 : end);
    return true;
}
